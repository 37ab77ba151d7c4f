// A unified diff of two versions of a text, for comparing a file's versions.
import { split_lines } from '../../model/line-diff';

/** Above this many table cells the comparison is refused. */
export const MAX_DIFF_CELLS = 6_000_000;
const CONTEXT = 3;

type Op = { kind: ' ' | '+' | '-'; text: string };

function middle_ops(a: readonly string[], b: readonly string[]): Op[] {
  const n = a.length;
  const m = b.length;
  const w = m + 1;
  // table[i * w + j]: the longest common subsequence of a[i..] and b[j..]
  const table = new Uint32Array((n + 1) * w);
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      table[i * w + j] = a[i] === b[j] ? table[(i + 1) * w + j + 1]! + 1 : Math.max(table[(i + 1) * w + j]!, table[i * w + j + 1]!);
    }
  }
  const ops: Op[] = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] === b[j]) {
      ops.push({ kind: ' ', text: a[i]! });
      i += 1;
      j += 1;
    } else if (j < m && (i >= n || table[i * w + j + 1]! >= table[(i + 1) * w + j]!)) {
      ops.push({ kind: '+', text: b[j]! });
      j += 1;
    } else {
      ops.push({ kind: '-', text: a[i]! });
      i += 1;
    }
  }
  return ops;
}

/**
 * The changes from `before` to `after` as a unified diff of `name`: "" when the
 * texts are equal, null when they are too large to compare.
 */
export function text_diff(before: string, after: string, name: string): string | null {
  const a = split_lines(before);
  const b = split_lines(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head += 1;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail += 1;
  const midA = a.slice(head, a.length - tail);
  const midB = b.slice(head, b.length - tail);
  if (midA.length === 0 && midB.length === 0) return '';
  if ((midA.length + 1) * (midB.length + 1) > MAX_DIFF_CELLS) return null;

  const ops: Op[] = [
    ...a.slice(0, head).map((text): Op => ({ kind: ' ', text })),
    ...middle_ops(midA, midB),
    ...a.slice(a.length - tail).map((text): Op => ({ kind: ' ', text })),
  ];

  // Spans of ops around each change, merged when they touch or overlap.
  const spans: [number, number][] = [];
  ops.forEach((op, k) => {
    if (op.kind === ' ') return;
    const from = Math.max(0, k - CONTEXT);
    const to = Math.min(ops.length - 1, k + CONTEXT);
    const last = spans[spans.length - 1];
    if (last && from <= last[1] + 1) last[1] = Math.max(last[1], to);
    else spans.push([from, to]);
  });

  // Line numbers before each op, on either side.
  const oldBefore = new Array<number>(ops.length);
  const newBefore = new Array<number>(ops.length);
  let o = 0;
  let nw = 0;
  ops.forEach((op, k) => {
    oldBefore[k] = o;
    newBefore[k] = nw;
    if (op.kind !== '+') o += 1;
    if (op.kind !== '-') nw += 1;
  });

  const out = [`diff --git a/${name} b/${name}`, `--- a/${name}`, `+++ b/${name}`];
  for (const [from, to] of spans) {
    const part = ops.slice(from, to + 1);
    const oldCount = part.filter((op) => op.kind !== '+').length;
    const newCount = part.filter((op) => op.kind !== '-').length;
    const oldStart = oldBefore[from]! + (oldCount === 0 ? 0 : 1);
    const newStart = newBefore[from]! + (newCount === 0 ? 0 : 1);
    out.push(`@@ -${oldStart},${oldCount} +${newStart},${newCount} @@`);
    for (const op of part) out.push(`${op.kind}${op.text}`);
  }
  return `${out.join('\n')}\n`;
}
