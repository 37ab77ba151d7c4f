export type DiffLine = { op: 'context' | 'add' | 'del'; text: string };
export type DiffRow = DiffLine | { op: 'gap' };

// Above this many cells the table costs more than the diff is worth.
const MAX_TABLE = 250_000;

export function split_lines(text: string): string[] {
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

export function line_diff(before: string, after: string): DiffLine[] {
  const a = split_lines(before);
  const b = split_lines(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const out: DiffLine[] = a.slice(0, head).map((text) => ({ op: 'context', text }));
  const x = a.slice(head, a.length - tail);
  const y = b.slice(head, b.length - tail);
  if (x.length * y.length > MAX_TABLE) {
    for (const text of x) out.push({ op: 'del', text });
    for (const text of y) out.push({ op: 'add', text });
  } else {
    out.push(...lcs_walk(x, y));
  }
  for (const text of a.slice(a.length - tail)) out.push({ op: 'context', text });
  return out;
}

function lcs_walk(x: readonly string[], y: readonly string[]): DiffLine[] {
  const w = y.length + 1;
  // table[i*w + j]: length of the common subsequence of x[i..] and y[j..]
  const table = new Uint32Array((x.length + 1) * w);
  for (let i = x.length - 1; i >= 0; i--) {
    for (let j = y.length - 1; j >= 0; j--) {
      table[i * w + j] =
        x[i] === y[j] ? (table[(i + 1) * w + j + 1] ?? 0) + 1 : Math.max(table[(i + 1) * w + j] ?? 0, table[i * w + j + 1] ?? 0);
    }
  }
  const out: DiffLine[] = [];
  let i = 0;
  let j = 0;
  while (i < x.length && j < y.length) {
    if (x[i] === y[j]) {
      out.push({ op: 'context', text: x[i++] as string });
      j++;
    } else if ((table[(i + 1) * w + j] ?? 0) >= (table[i * w + j + 1] ?? 0)) {
      out.push({ op: 'del', text: x[i++] as string });
    } else {
      out.push({ op: 'add', text: y[j++] as string });
    }
  }
  while (i < x.length) out.push({ op: 'del', text: x[i++] as string });
  while (j < y.length) out.push({ op: 'add', text: y[j++] as string });
  return out;
}

/** Keeps `context` lines around each change and marks what was left out between runs. */
export function with_context(lines: readonly DiffLine[], context = 3): DiffRow[] {
  const near = new Array<boolean>(lines.length).fill(false);
  lines.forEach((l, i) => {
    if (l.op === 'context') return;
    for (let k = Math.max(0, i - context); k <= Math.min(lines.length - 1, i + context); k++) near[k] = true;
  });
  const out: DiffRow[] = [];
  let skipped = false;
  lines.forEach((l, i) => {
    if (!near[i]) {
      skipped = true;
      return;
    }
    if (skipped && out.length > 0) out.push({ op: 'gap' });
    skipped = false;
    out.push(l);
  });
  return out;
}

export function diff_counts(lines: readonly DiffLine[]): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const l of lines) {
    if (l.op === 'add') added++;
    else if (l.op === 'del') removed++;
  }
  return { added, removed };
}
