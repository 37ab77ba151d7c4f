// What may be attached to a message, and how a file becomes a draft. No DOM here:
// files arrive as anything that can slice and read its bytes.
import { PROGRAM_TYPES } from '../../model/runnable-types';

export type DraftKind = 'image' | 'document' | 'text' | 'folder';

export interface AttachmentDraft {
  id: string;
  name: string;
  size: number;
  mediaType: string;
  kind: DraftKind;
  /** the bytes in standard base64 */
  data: string;
}

export interface Refusal {
  name: string;
  reason: string;
}

export const MAX_FILE_BYTES = 1_048_576;
export const MAX_DRAFTS = 4;
export const MAX_TOTAL_BYTES = 4_194_304;
export const SNIFF_BYTES = 8_192;
export const LONG_TEXT_CHARS = 4_000;
export const MAX_NAME = 100;

export function format_size(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1_048_576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** The text after the last "." when that "." is not the first character, lower-cased. */
export function extension_of(name: string): string {
  const base = name.split(/[\\/]/).pop() ?? name;
  const at = base.lastIndexOf('.');
  return at > 0 ? base.slice(at + 1).toLowerCase() : '';
}

// ---- credentials ----

const WB = '(?![A-Za-z0-9_])';
const CREDENTIAL_PATHS: readonly RegExp[] = [
  new RegExp(`\\.claude-login${WB}`, 'i'),
  /\/proc\/(?:\d+|self|\$\$|\*)\/environ/i,
  /\.ssh\/(?:id_|authorized_keys|known_hosts)/i,
  new RegExp(`\\.aws\\/credentials${WB}`, 'i'),
  new RegExp(`\\.git-credentials${WB}`, 'i'),
  new RegExp(`(?:^|[\\s/"'~])\\.netrc${WB}`, 'i'),
  new RegExp(`\\.docker\\/config\\.json${WB}`, 'i'),
  new RegExp(`\\.config\\/gh\\/hosts\\.yml${WB}`, 'i'),
  new RegExp(`\\.kube\\/config${WB}`, 'i'),
  new RegExp(`\\/run\\/secrets${WB}`, 'i'),
];

const CREDENTIAL_DIRS: readonly string[] = [
  '.ssh', '.gnupg', '.aws', '.azure', '.kube', '.docker', '.password-store', '.config/gh', '.config/gcloud',
  '.config/git', '.config/glab-cli', '.config/hub', '.claude', '.codex', 'library/keychains',
  'appdata/roaming/microsoft/credentials', 'appdata/roaming/microsoft/protect', 'appdata/local/microsoft/credentials',
  'appdata/roaming/gnupg', 'appdata/local/github cli', '.config/google-chrome', '.config/google-chrome-beta',
  '.config/chromium', '.config/microsoft-edge', '.config/bravesoftware', '.config/vivaldi', '.config/opera',
  '.mozilla/firefox', 'snap/chromium', 'snap/firefox', '.var/app/com.google.chrome', '.var/app/org.chromium.chromium',
  '.var/app/org.mozilla.firefox', 'library/application support/google/chrome', 'library/application support/chromium',
  'library/application support/microsoft edge', 'library/application support/bravesoftware',
  'library/application support/firefox', 'library/application support/vivaldi', 'library/cookies', 'library/safari',
  'appdata/local/google/chrome/user data', 'appdata/local/chromium/user data', 'appdata/local/microsoft/edge/user data',
  'appdata/local/bravesoftware', 'appdata/local/vivaldi/user data', 'appdata/roaming/mozilla/firefox',
  'appdata/roaming/opera software',
];

const CREDENTIAL_NAMES = new Set(['.git-credentials', '.netrc', '_netrc', '.npmrc', '.pypirc', 'credentials.json']);
const BROWSER_STORES = new Set([
  'login data', 'login data for account', 'cookies', 'web data', 'key3.db', 'key4.db', 'logins.json',
  'signons.sqlite', 'cookies.sqlite', 'cookies.binarycookies',
]);
const KEY_NAME = /^id_(?:rsa|dsa|ecdsa|ed25519)(?:\.pub)?$/;
const KEY_ENDING = /\.(?:pem|key|p12|pfx|kdbx)$/;

function holds_segments(segments: readonly string[], dir: string): boolean {
  const want = dir.split('/');
  for (let i = 0; i + want.length <= segments.length; i++) {
    if (want.every((w, j) => segments[i + j] === w)) return true;
  }
  return false;
}

/** Why a path must never be attached or shared, or null. */
export function secret_reason(rawPath: string): string | null {
  const path = rawPath.replaceAll('\\', '/');
  if (CREDENTIAL_PATHS.some((re) => re.test(path))) return 'it holds credentials';
  const lower = path.toLowerCase();
  const segments = lower.split('/');
  const dir = CREDENTIAL_DIRS.find((d) => holds_segments(segments, d));
  if (dir) return `${dir} holds credentials`;
  const last = segments[segments.length - 1] ?? '';
  if ((last === '.env' || last.startsWith('.env.')) && last !== '.env.example' && last !== '.env.sample') {
    return 'it holds environment secrets';
  }
  if (CREDENTIAL_NAMES.has(last)) return 'it holds credentials';
  if (BROWSER_STORES.has(last)) return 'it is a browser password or cookie store';
  if (KEY_NAME.test(last) || KEY_ENDING.test(last)) return 'it is a key file';
  return null;
}

// ---- file types ----

const OOXML = 'application/vnd.openxmlformats-officedocument';
const ODF = 'application/vnd.oasis.opendocument';
const TYPES: Readonly<Record<string, readonly [string, DraftKind]>> = {
  png: ['image/png', 'image'],
  jpg: ['image/jpeg', 'image'],
  jpeg: ['image/jpeg', 'image'],
  webp: ['image/webp', 'image'],
  gif: ['image/gif', 'image'],
  tif: ['image/tiff', 'document'],
  tiff: ['image/tiff', 'document'],
  svg: ['image/svg+xml', 'document'],
  pdf: ['application/pdf', 'document'],
  docx: [`${OOXML}.wordprocessingml.document`, 'document'],
  xlsx: [`${OOXML}.spreadsheetml.sheet`, 'document'],
  pptx: [`${OOXML}.presentationml.presentation`, 'document'],
  odt: [`${ODF}.text`, 'document'],
  ods: [`${ODF}.spreadsheet`, 'document'],
  odp: [`${ODF}.presentation`, 'document'],
  epub: ['application/epub+zip', 'document'],
  rtf: ['application/rtf', 'document'],
  zip: ['application/zip', 'document'],
  gz: ['application/gzip', 'document'],
  tgz: ['application/gzip', 'document'],
  tar: ['application/x-tar', 'document'],
  eml: ['message/rfc822', 'document'],
  json: ['application/json', 'document'],
  xml: ['application/xml', 'document'],
  yaml: ['application/yaml', 'document'],
  yml: ['application/yaml', 'document'],
  md: ['text/markdown', 'text'],
  markdown: ['text/markdown', 'text'],
  csv: ['text/csv', 'text'],
  tsv: ['text/tab-separated-values', 'text'],
  html: ['text/html', 'text'],
  htm: ['text/html', 'text'],
};
const MEDIA = new Set('mp3 wav flac m4a ogg mp4 mov avi mkv webm wmv'.split(' '));
const REFUSED_IMAGES = new Set('bmp heic heif avif ico psd raw'.split(' '));

export type Classified = { ok: true; mediaType: string; kind: DraftKind } | { ok: false; reason: string };

/** Empty, or no zero byte and under 5% control bytes in what was read. */
export function looks_textual(bytes: Uint8Array): boolean {
  const n = Math.min(bytes.length, SNIFF_BYTES);
  let control = 0;
  for (let i = 0; i < n; i++) {
    const b = bytes[i]!;
    if (b === 0) return false;
    if (b < 9 || (b >= 14 && b <= 31)) control++;
  }
  return control * 20 < n || n === 0;
}

export function classify_file(name: string, head: Uint8Array): Classified {
  const secret = secret_reason(name);
  if (secret) return { ok: false, reason: `Not attached: ${secret}. Vantrel never attaches credentials.` };
  const ext = extension_of(name);
  if (PROGRAM_TYPES.has(ext)) return { ok: false, reason: `Not attached: .${ext} files are programs or installers.` };
  if (MEDIA.has(ext)) return { ok: false, reason: 'Not attached: audio and video files cannot be read yet.' };
  if (REFUSED_IMAGES.has(ext)) {
    return { ok: false, reason: `Not attached: .${ext} images are not supported; save it as PNG or JPEG.` };
  }
  const known = TYPES[ext];
  if (known) return { ok: true, mediaType: known[0], kind: known[1] };
  if (looks_textual(head)) return { ok: true, mediaType: 'text/plain', kind: 'text' };
  return { ok: false, reason: 'Not attached: Vantrel cannot read this kind of file.' };
}

// ---- drafts ----

let counter = 0;
/** "att-" + the time in base 36 + "-" + a counter for the page. */
export function draft_id(now: number = Date.now()): string {
  counter += 1;
  return `att-${now.toString(36)}-${counter}`;
}

export function to_base64(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(out);
}

export function make_draft(name: string, mediaType: string, kind: DraftKind, bytes: Uint8Array, now?: number): AttachmentDraft {
  return { id: draft_id(now), name: name.slice(0, MAX_NAME), size: bytes.length, mediaType, kind, data: to_base64(bytes) };
}

export function text_draft(text: string, now?: number): AttachmentDraft {
  return make_draft('pasted-text.txt', 'text/plain', 'text', new TextEncoder().encode(text), now);
}

export interface AdmitResult {
  drafts: AttachmentDraft[];
  note: string | null;
  added: AttachmentDraft[];
}

/** Adds what fits under the limits; each refusal (the caller's first) goes into the note. */
export function admit_drafts(
  current: readonly AttachmentDraft[],
  incoming: readonly AttachmentDraft[],
  refusals: readonly Refusal[] = [],
): AdmitResult {
  const drafts = [...current];
  const added: AttachmentDraft[] = [];
  const refused = [...refusals];
  let total = drafts.reduce((n, d) => n + d.size, 0);
  for (const draft of incoming) {
    if (draft.size > MAX_FILE_BYTES) {
      refused.push({ name: draft.name, reason: `Too large: ${format_size(draft.size)}, and a file may be at most ${format_size(MAX_FILE_BYTES)}.` });
    } else if (drafts.length >= MAX_DRAFTS) {
      refused.push({ name: draft.name, reason: 'A message takes at most 4 files; remove one first.' });
    } else if (total + draft.size > MAX_TOTAL_BYTES) {
      refused.push({ name: draft.name, reason: `Too much in one message: files may total ${format_size(MAX_TOTAL_BYTES)}.` });
    } else {
      drafts.push(draft);
      added.push(draft);
      total += draft.size;
    }
  }
  return { drafts, added, note: refused.length ? refused_note(refused) : null };
}

export const refused_note = (refused: readonly Refusal[]) => refused.map((r) => `${r.name}: ${r.reason}`).join(' ');

/** Anything that can give its bytes: a File, a Blob, a test double. */
export interface FileLike {
  name: string;
  size: number;
  type: string;
  slice(start?: number, end?: number): { arrayBuffer(): Promise<ArrayBuffer> };
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** The parts of a paste's DataTransfer that say what it carries. */
export type PasteData = { files?: ArrayLike<File> | null; types?: readonly string[] };
export type ClipboardReader = { read(): Promise<readonly { types: readonly string[]; getType(type: string): Promise<Blob> }[]> };

/**
 * The images a paste left out. WebKitGTK hands the paste of a clipboard that
 * holds only an image an empty DataTransfer (no types, no files), while the
 * async clipboard still reads the image; elsewhere the paste's files hold it.
 */
export async function clipboard_images(
  data: PasteData,
  clipboard: ClipboardReader | undefined = globalThis.navigator?.clipboard,
  now: Date = new Date(),
): Promise<File[]> {
  if ((data.files?.length ?? 0) > 0 || data.types === undefined || data.types.length > 0 || !clipboard?.read) return [];
  try {
    const images: File[] = [];
    for (const item of await clipboard.read()) {
      const type = item.types.find((t) => t.startsWith('image/'));
      if (type) images.push(new File([await item.getType(type)], pasted_image_name(type, now), { type }));
    }
    return images;
  } catch {
    // a refused read leaves the paste as the engine made it: empty
    return [];
  }
}

const PASTED_IMAGE = /^image\.(?:png|jpe?g|gif|webp)$/i;
const pad = (n: number, w = 2) => String(n).padStart(w, '0');

/** A clipboard image's name from the UTC time it arrived. */
export function pasted_image_name(mediaType: string, now: Date): string {
  const sub = mediaType.includes('/') ? mediaType.split('/')[1]!.split(/[;+]/)[0]!.toLowerCase() : '';
  const ext = mediaType.toLowerCase() === 'image/jpeg' ? 'jpg' : sub || 'png';
  const day = `${now.getUTCFullYear()}${pad(now.getUTCMonth() + 1)}${pad(now.getUTCDate())}`;
  const time = `${pad(now.getUTCHours())}${pad(now.getUTCMinutes())}${pad(now.getUTCSeconds())}`;
  return `pasted-image-${day}-${time}.${ext}`;
}

export function file_name(file: Pick<FileLike, 'name' | 'type'>, now: Date): string {
  const unnamed = file.name === '' || PASTED_IMAGE.test(file.name);
  return unnamed && (file.type.startsWith('image/') || file.name !== '') ? pasted_image_name(file.type, now) : file.name;
}

export type ReadOutcome = { draft: AttachmentDraft } | { refusal: Refusal };

export async function read_file_draft(file: FileLike, now: Date = new Date()): Promise<ReadOutcome> {
  const name = file_name(file, now);
  try {
    const head = new Uint8Array(await file.slice(0, SNIFF_BYTES).arrayBuffer());
    const kind = classify_file(name, head);
    if (!kind.ok) return { refusal: { name, reason: kind.reason } };
    if (file.size > MAX_FILE_BYTES) {
      return { refusal: { name, reason: `Too large: ${format_size(file.size)}, and a file may be at most ${format_size(MAX_FILE_BYTES)}.` } };
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    return { draft: make_draft(name, kind.mediaType, kind.kind, bytes, now.getTime()) };
  } catch {
    return { refusal: { name, reason: 'Could not read this file.' } };
  }
}
