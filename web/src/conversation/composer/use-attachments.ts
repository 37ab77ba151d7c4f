import { useCallback, useEffect, useRef, useState, type ClipboardEvent } from 'react';

import type { z } from 'zod';

import type { attachmentSchema } from '../../api/records/attachments';
import { shell_pick_folder } from '../../desktop/pick-folder';
import { useStoreSelector } from '../../store/hooks';
import {
  LONG_TEXT_CHARS,
  admit_drafts,
  clipboard_images,
  read_file_draft,
  secret_reason,
  text_draft,
  type AttachmentDraft,
  type FileLike,
  type Refusal,
} from './files';
import { read_dropped_text } from './links';
import { normalize_local_path } from './local-path';
import { prompt_with } from './prompt-text';
import { carries_attachable, copy_folder, left_out_note, split_transfer, type EntryLike, type TransferLike } from './take';

export interface PendingFolder {
  id: string;
  name: string;
  entry: EntryLike;
}

export type AttachmentInput = z.infer<typeof attachmentSchema>;

export interface Attachments {
  drafts: AttachmentDraft[];
  links: string[];
  grants: string[];
  folders: PendingFolder[];
  note: string | null;
  dragging: boolean;
  busy: boolean;
  /** files read so far while a folder is copied */
  progress: number | null;
  removeDraft(id: string): void;
  removeLink(url: string): void;
  removeGrant(path: string): void;
  dismissFolder(id: string): void;
  attachCopy(folder: PendingFolder): Promise<void>;
  grantFolder(folder: PendingFolder): Promise<void>;
  take(transfer: TransferLike): Promise<void>;
  takeFiles(files: readonly FileLike[]): Promise<void>;
  onPaste(event: ClipboardEvent<HTMLElement>): void;
  inputs(): AttachmentInput[] | undefined;
  prompt(text: string): string;
  has: boolean;
  clear(): void;
}

let folderCounter = 0;

/**
 * A composer's attachments. `onText` receives dropped text that belongs in the
 * box; drops are listened for on the whole page while `enabled` and online.
 */
export function useAttachments({ onText, enabled = true }: { onText: (text: string) => void; enabled?: boolean }): Attachments {
  const online = useStoreSelector((s) => s.status === 'online');
  const [drafts, setDrafts] = useState<AttachmentDraft[]>([]);
  const [links, setLinks] = useState<string[]>([]);
  const [grants, setGrants] = useState<string[]>([]);
  const [folders, setFolders] = useState<PendingFolder[]>([]);
  const [note, setNote] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const draftsRef = useRef(drafts);
  draftsRef.current = drafts;
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const admit = useCallback((incoming: AttachmentDraft[], refusals: Refusal[]) => {
    const r = admit_drafts(draftsRef.current, incoming, refusals);
    draftsRef.current = r.drafts;
    setDrafts(r.drafts);
    setNote(r.note);
    return r;
  }, []);

  const takeFiles = useCallback(
    async (files: readonly FileLike[]) => {
      const incoming: AttachmentDraft[] = [];
      const refusals: Refusal[] = [];
      for (const file of files) {
        const out = await read_file_draft(file);
        if ('draft' in out) incoming.push(out.draft);
        else refusals.push(out.refusal);
      }
      admit(incoming, refusals);
    },
    [admit],
  );

  const takeText = useCallback(
    (raw: string) => {
      const read = read_dropped_text(raw);
      if (read.kind === 'link') {
        setLinks((l) => (l.includes(read.url) ? l : [...l, read.url]));
        setNote(null);
      } else if (read.kind === 'refused') setNote(`${read.name}: ${read.reason}`);
      else if (read.text.length > LONG_TEXT_CHARS) admit([text_draft(read.text)], []);
      else onTextRef.current(read.text);
    },
    [admit],
  );

  const take = useCallback(
    async (transfer: TransferLike) => {
      const taken = split_transfer(transfer);
      if (taken.folders.length > 0) {
        setFolders((f) => [...f, ...taken.folders.map((entry) => ({ id: `folder-${++folderCounter}`, name: entry.name, entry }))]);
      }
      if (taken.files.length > 0) await takeFiles(taken.files);
      else if (taken.folders.length === 0 && taken.text !== null) takeText(taken.text);
    },
    [takeFiles, takeText],
  );

  const onPaste = useCallback(
    (event: ClipboardEvent<HTMLElement>) => {
      const data = event.clipboardData;
      const files = Array.from(data.files ?? []);
      if (files.length > 0) {
        event.preventDefault();
        void takeFiles(files);
        return;
      }
      void clipboard_images(data).then((images) => (images.length > 0 ? takeFiles(images) : undefined));
      const text = data.getData('text/plain');
      if (text.length > LONG_TEXT_CHARS) {
        event.preventDefault();
        admit([text_draft(text)], []);
      }
    },
    [admit, takeFiles],
  );

  const attachCopy = useCallback(
    async (folder: PendingFolder) => {
      setBusy(true);
      setProgress(0);
      try {
        const out = await copy_folder(folder.entry, (n) => setProgress(n));
        const r = admit(out.draft ? [out.draft] : [], out.refusals);
        if (r.added.length > 0 && out.leftOut > 0 && r.note === null) setNote(left_out_note(folder.name, out.leftOut));
        setFolders((f) => f.filter((x) => x.id !== folder.id));
      } catch (e) {
        setNote(e instanceof Error ? e.message : String(e));
      } finally {
        setBusy(false);
        setProgress(null);
      }
    },
    [admit],
  );

  const grantFolder = useCallback(async (folder: PendingFolder) => {
    let picked: string | null | undefined;
    try {
      picked = await shell_pick_folder(`Choose "${folder.name}" to share with this chat`);
    } catch (e) {
      setNote(e instanceof Error ? e.message : String(e));
      return;
    }
    if (picked === undefined) {
      setNote('Sharing a folder with the agent needs the desktop app.');
      return;
    }
    if (picked === null) return;
    const path = normalize_local_path(picked);
    if (path === null) {
      setNote(`"${picked}" is not a full folder path.`);
      return;
    }
    const secret = secret_reason(path);
    if (secret) {
      setNote(`${folder.name}: not shared, ${secret}.`);
      return;
    }
    setGrants((g) => (g.includes(path) ? g : [...g, path]));
    setFolders((f) => f.filter((x) => x.id !== folder.id));
  }, []);

  // The page-wide drop target, while online.
  const takeRef = useRef(take);
  takeRef.current = take;
  const listening = enabled && online;
  useEffect(() => {
    if (!listening) {
      setDragging(false);
      return;
    }
    let depth = 0;
    const counts = (e: DragEvent) => carries_attachable(Array.from(e.dataTransfer?.types ?? []));
    const enter = (e: DragEvent) => {
      if (!counts(e)) return;
      depth += 1;
      setDragging(true);
    };
    const leave = (e: DragEvent) => {
      if (!counts(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setDragging(false);
    };
    const over = (e: DragEvent) => {
      if (counts(e)) e.preventDefault();
    };
    const drop = (e: DragEvent) => {
      if (!counts(e) || !e.dataTransfer) return;
      e.preventDefault();
      depth = 0;
      setDragging(false);
      void takeRef.current(e.dataTransfer as unknown as TransferLike);
    };
    document.addEventListener('dragenter', enter);
    document.addEventListener('dragleave', leave);
    document.addEventListener('dragover', over);
    document.addEventListener('drop', drop);
    return () => {
      document.removeEventListener('dragenter', enter);
      document.removeEventListener('dragleave', leave);
      document.removeEventListener('dragover', over);
      document.removeEventListener('drop', drop);
    };
  }, [listening]);

  const clear = useCallback(() => {
    draftsRef.current = [];
    setDrafts([]);
    setLinks([]);
    setGrants([]);
    setFolders([]);
    setNote(null);
  }, []);

  return {
    drafts,
    links,
    grants,
    folders,
    note,
    dragging,
    busy,
    progress,
    removeDraft: (id) => {
      setDrafts((d) => (draftsRef.current = d.filter((x) => x.id !== id)));
      setNote(null);
    },
    removeLink: (url) => setLinks((l) => l.filter((x) => x !== url)),
    removeGrant: (path) => setGrants((g) => g.filter((x) => x !== path)),
    dismissFolder: (id) => setFolders((f) => f.filter((x) => x.id !== id)),
    attachCopy,
    grantFolder,
    take,
    takeFiles,
    onPaste,
    inputs: () => (drafts.length ? drafts.map((d) => ({ name: d.name.slice(0, 100), mediaType: d.mediaType as AttachmentInput['mediaType'], data: d.data })) : undefined),
    prompt: (text) => prompt_with(text, links, grants),
    has: drafts.length + links.length + grants.length + folders.length > 0,
    clear,
  };
}
