import type { ThreadBlock } from '../../model/thread-block';

const is_plain = (v: object) => {
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};

/** Structural equality of plain data; NaN equals NaN, other objects compare by identity. */
export function deep_equal(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    return a.every((v, i) => deep_equal(v, b[i]));
  }
  if (!is_plain(a) || !is_plain(b)) return false;
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  return ka.every(
    (k) => Object.prototype.hasOwnProperty.call(b, k) && deep_equal((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]),
  );
}

/**
 * Keeps the previous block object wherever a rebuilt one with the same key is
 * equal, and the previous list itself when nothing changed, so views skip re-rendering.
 */
export function reuse_blocks(prev: readonly ThreadBlock[], next: readonly ThreadBlock[]): readonly ThreadBlock[] {
  const byKey = new Map(prev.map((b) => [b.key, b]));
  let same = prev.length === next.length;
  const out = next.map((b, i) => {
    const old = byKey.get(b.key);
    const kept = old && deep_equal(old, b) ? old : b;
    if (kept !== prev[i]) same = false;
    return kept;
  });
  return same ? prev : out;
}
