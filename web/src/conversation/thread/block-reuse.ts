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
 * A rebuild mostly holds the same objects in the same places (a long thread grows at its
 * end): those are taken as they are, and the blocks are looked up by key only past the
 * first one that moved; blocks added past the old end while none moved are new.
 */
export function reuse_blocks(prev: readonly ThreadBlock[], next: readonly ThreadBlock[]): readonly ThreadBlock[] {
  let byKey: Map<string, ThreadBlock> | null = null;
  let same = prev.length === next.length;
  const out = new Array<ThreadBlock>(next.length);
  for (let i = 0; i < next.length; i += 1) {
    const b = next[i]!;
    const at = prev[i];
    let old: ThreadBlock | undefined;
    if (at === b) old = at;
    else if (!byKey && at?.key === b.key) old = at;
    // every earlier place held its key, so a block past the old end is new (keys are unique)
    else if (!byKey && at === undefined) old = undefined;
    else old = (byKey ??= new Map(prev.map((p) => [p.key, p]))).get(b.key);
    const kept = old && (old === b || deep_equal(old, b)) ? old : b;
    if (kept !== at) same = false;
    out[i] = kept;
  }
  return same ? prev : out;
}
