// Turns a link or a name into a relative path that stays inside its folder, whatever the host's
// file system: links arrive percent-encoded and the Supervisor may run on Windows.

import { safe_decode } from './safe-decode';

const MAX_LENGTH = 240;
// C0, DEL and C1 controls are dropped.
const CONTROLS = /[\u0000-\u001f\u007f-\u009f]/g;
// Bidirectional controls make one name show while another opens: refused, not dropped.
const BIDI = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/;

const decoded = safe_decode;

function unsafe_segment(segment: string, first: boolean): boolean {
  if (segment === '..') return true;
  const plain = decoded(segment);
  if (plain === '.' || plain === '..') return true;
  if (/[/\\\u0000]/.test(plain) || BIDI.test(plain)) return true;
  // Windows drops trailing dots and blanks, so ".. " and "..." name the parent or the folder itself.
  if (plain.replace(/[. ]+$/, '') === '') return true;
  return first && /^[A-Za-z]:/.test(plain);
}

export function safe_relative_path(text: string): string | null {
  if (BIDI.test(text)) return null;
  const segments = text
    .replace(CONTROLS, '')
    .replace(/\\/g, '/')
    .split('/')
    .filter((s) => s !== '' && s !== '.');
  if (segments.length === 0) return null;
  if (segments.some((s, i) => unsafe_segment(s, i === 0))) return null;
  const path = segments.join('/');
  return path.length > MAX_LENGTH ? null : path;
}

/** A relative path for a request address: each segment encoded on its own, the slashes kept. */
export function encode_path(path: string): string {
  return path.split('/').map(encodeURIComponent).join('/');
}
