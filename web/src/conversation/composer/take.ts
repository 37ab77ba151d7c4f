// What a drop or paste carries, and a dropped folder read into a ZIP copy.
// The browser's entry and transfer objects are described here by the little we use.

import {
  MAX_FILE_BYTES,
  format_size,
  make_draft,
  secret_reason,
  type AttachmentDraft,
  type FileLike,
  type Refusal,
} from './files';
import { first_uri } from './links';
import { zip_folder, type ZipFile } from './zip';

export interface EntryReader {
  readEntries(ok: (entries: EntryLike[]) => void, fail?: (error: unknown) => void): void;
}

export interface EntryLike {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  file?(ok: (file: FileLike) => void, fail?: (error: unknown) => void): void;
  createReader?(): EntryReader;
}

export interface TransferItemLike {
  kind: string;
  getAsFile(): FileLike | null;
  webkitGetAsEntry?(): EntryLike | null;
}

export interface TransferLike {
  types: readonly string[];
  files?: ArrayLike<FileLike> | null;
  items?: ArrayLike<TransferItemLike> | null;
  getData(type: string): string;
}

const DRAGGED = ['Files', 'text/plain', 'text/uri-list', 'text/html'];
/** A drag worth showing the drop target for. */
export const carries_attachable = (types: readonly string[]) => types.some((t) => DRAGGED.includes(t));

export interface Taken {
  files: FileLike[];
  folders: EntryLike[];
  /** the link or text, when nothing else came */
  text: string | null;
}

/** What a drop holds; read at once, since a transfer empties after its event. */
export function split_transfer(transfer: TransferLike): Taken {
  const files: FileLike[] = [];
  const folders: EntryLike[] = [];
  const items = transfer.items ? Array.from(transfer.items).filter((i) => i.kind === 'file') : [];
  if (items.length > 0) {
    for (const item of items) {
      const entry = item.webkitGetAsEntry?.() ?? null;
      if (entry?.isDirectory) folders.push(entry);
      else {
        const file = item.getAsFile();
        if (file) files.push(file);
      }
    }
  } else if (transfer.files) {
    files.push(...Array.from(transfer.files));
  }
  let text: string | null = null;
  if (files.length === 0 && folders.length === 0) {
    const uri = first_uri(transfer.getData('text/uri-list') || '');
    const plain = transfer.getData('text/plain') || '';
    const chosen = uri ?? (plain.trim() === '' ? null : plain);
    text = chosen;
  }
  return { files, folders, text };
}

export const SKIPPED_DIRS = new Set(['.git', 'node_modules', '.hg', '.svn']);
export const MAX_FOLDER_FILES = 2_000;
export const MAX_FOLDER_BYTES = 8_388_608;

const entries_of = (reader: EntryReader) =>
  new Promise<EntryLike[]>((resolve, reject) => reader.readEntries(resolve, reject));
const file_of = (entry: EntryLike) =>
  new Promise<FileLike>((resolve, reject) => {
    if (!entry.file) reject(new Error(`Could not read ${entry.name}`));
    else entry.file(resolve, reject);
  });

export interface FolderRead {
  files: ZipFile[];
  cut: boolean;
  /** credential files and version-control or dependency folders, never read */
  leftOut: number;
}

/**
 * Reads a folder depth first. Credential files are never opened and do not
 * count toward the limits, so a big key store cannot cut the copy.
 */
export async function read_folder(root: EntryLike, onProgress?: (files: number) => void): Promise<FolderRead> {
  const out: FolderRead = { files: [], cut: false, leftOut: 0 };
  let bytes = 0;
  const walk = async (dir: EntryLike, prefix: string): Promise<boolean> => {
    const reader = dir.createReader?.();
    if (!reader) return true;
    // readEntries answers in batches; an empty batch ends the folder.
    for (;;) {
      const batch = await entries_of(reader);
      if (batch.length === 0) return true;
      for (const entry of batch) {
        const path = `${prefix}${entry.name}`;
        if (entry.isDirectory) {
          if (SKIPPED_DIRS.has(entry.name)) {
            out.leftOut += 1;
            continue;
          }
          if (!(await walk(entry, `${path}/`))) return false;
          continue;
        }
        if (secret_reason(`${root.name}/${path}`)) {
          out.leftOut += 1;
          continue;
        }
        const file = await file_of(entry);
        if (out.files.length >= MAX_FOLDER_FILES || bytes + file.size > MAX_FOLDER_BYTES) {
          out.cut = true;
          return false;
        }
        bytes += file.size;
        out.files.push({ path, data: new Uint8Array(await file.arrayBuffer()) });
        onProgress?.(out.files.length);
      }
    }
  };
  await walk(root, '');
  return out;
}

export interface CopyOutcome {
  draft: AttachmentDraft | null;
  refusals: Refusal[];
  leftOut: number;
}

export async function copy_folder(root: EntryLike, onProgress?: (files: number) => void): Promise<CopyOutcome> {
  const read = await read_folder(root, onProgress);
  const name = root.name;
  const kept = read.files.filter(
    (f) => !`${name}/${f.path}`.split('/').some((s) => SKIPPED_DIRS.has(s)) && secret_reason(`${name}/${f.path}`) === null,
  );
  const leftOut = read.leftOut + read.files.length - kept.length;
  if (kept.length === 0) return { draft: null, refusals: [{ name, reason: 'Nothing in the folder can be attached.' }], leftOut };
  const zip = zip_folder(name, kept);
  if (zip.length > MAX_FILE_BYTES) {
    const reason = `Too large to copy: ${format_size(zip.length)}, and a file may be at most ${format_size(MAX_FILE_BYTES)}. Grant it as an extra folder instead.`;
    return { draft: null, refusals: [{ name, reason }], leftOut };
  }
  const refusals = read.cut ? [{ name, reason: 'The folder is big; only the first files were copied.' }] : [];
  return { draft: make_draft(`${name}.zip`, 'application/zip', 'folder', zip), refusals, leftOut };
}

export const left_out_note = (folder: string, n: number) =>
  `${folder}: left out ${n} ${n === 1 ? 'file' : 'files'} (credentials, version control, dependencies).`;
