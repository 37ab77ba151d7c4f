/**
 * A reply's address as a link or window target: only http and https pass, so a
 * "javascript:", "file:" or "data:" address from a reply never becomes clickable.
 * Records keep such members as plain text; this is the one gate on the way to a link.
 */
export function safe_external_url(text: string | null | undefined): string | null {
  if (typeof text !== 'string') return null;
  const trimmed = text.trim();
  if (!/^https?:\/\//i.test(trimmed)) return null;
  try {
    const url = new URL(trimmed);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}
