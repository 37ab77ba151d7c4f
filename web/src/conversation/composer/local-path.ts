// A folder path from the shell's picker or a pasted text, as one clean local path.

import { safe_decode } from '../../model/text/safe-decode';

function from_file_url(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  let path = safe_decode(url.pathname);
  if (/^\/[A-Za-z]:/.test(path)) path = path.slice(1);
  const host = url.hostname;
  if (host && host.toLowerCase() !== 'localhost') return `\\\\${host}${path.replaceAll('/', '\\')}`;
  return path;
}

function windows(path: string): string {
  let p = path.replaceAll('/', '\\');
  if (/^[A-Za-z]:/.test(p)) p = p[0]!.toUpperCase() + p.slice(1);
  if (/^[A-Z]:$/.test(p)) return `${p}\\`;
  while (p.length > 3 && p.endsWith('\\')) p = p.slice(0, -1);
  return p;
}

/** The path, or null when it is not a full local folder path. */
export function normalize_local_path(raw: string): string | null {
  let text = raw.trim();
  if (text.length >= 2 && (text[0] === '"' || text[0] === "'") && text[text.length - 1] === text[0]) {
    text = text.slice(1, -1);
  }
  if (text === '' || /[\0\r\n]/.test(text)) return null;
  if (/^file:/i.test(text)) {
    const path = from_file_url(text);
    if (path === null || path === '' || /[\0\r\n]/.test(path)) return null;
    text = path;
  }
  if (/^\\\\\?\\UNC\\/i.test(text)) text = `\\\\${text.slice(8)}`;
  else if (text.startsWith('\\\\?\\')) text = text.slice(4);
  if (/^[A-Za-z]:(?:[\\/]|$)/.test(text)) return windows(text);
  if (/^\\\\[^\\/]+[\\/][^\\/]+/.test(text)) return windows(text);
  const posix = text.replaceAll('\\ ', ' ');
  if (!posix.startsWith('/') || posix.startsWith('//')) return null;
  const trimmed = posix.replace(/\/+$/, '');
  return trimmed === '' ? '/' : trimmed;
}
