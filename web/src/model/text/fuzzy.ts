// Ranks file paths against a typed query, as the "@" mentions and the file pickers offer them.

export interface FuzzyResult {
  path: string;
  score: number;
  indices: number[];
}

const BOUNDARY_BEFORE = new Set(['/', '_', '-', '.', ' ']);

/** Lower case per code point, each lowered code point remembering the unit offset it came from. */
function lowered(text: string): { chars: string[]; from: number[] } {
  const chars: string[] = [];
  const from: number[] = [];
  let at = 0;
  for (const cp of text) {
    for (const low of cp.toLowerCase()) {
      chars.push(low);
      from.push(at);
    }
    at += cp.length;
  }
  return { chars, from };
}

function match_from(path: string[], query: string[], start: number): number[] | null {
  const m = query.length;
  // latest[k]: the latest position where query[k..] can begin and still be found in full.
  const latest = new Array<number>(m + 1);
  latest[m] = path.length;
  for (let k = m - 1; k >= 0; k -= 1) {
    let p = latest[k + 1]! - 1;
    while (p >= start && path[p] !== query[k]) p -= 1;
    if (p < start) return null;
    latest[k] = p;
  }
  const taken: number[] = [];
  let from = start;
  for (let j = 0; j < m; j += 1) {
    const ch = query[j]!;
    const prev = taken[j - 1];
    let pos = -1;
    if (prev !== undefined && path[prev + 1] === ch) pos = prev + 1;
    else {
      let first = -1;
      for (let p = from; p <= latest[j]!; p += 1) {
        if (path[p] !== ch) continue;
        if (first < 0) first = p;
        const boundary = p === 0 || BOUNDARY_BEFORE.has(path[p - 1]!);
        // The rest of the query must still fit after a boundary hit.
        if (boundary && latest[j + 1]! >= p + 1) {
          pos = p;
          break;
        }
      }
      if (pos < 0) pos = first;
    }
    taken.push(pos);
    from = pos + 1;
  }
  return taken;
}

export function fuzzy_match(query: string, path: string): FuzzyResult | null {
  const q = lowered(query.replace(/\s+/g, '')).chars;
  if (q.length === 0) return { path, score: 0, indices: [] };
  const { chars, from } = lowered(path);
  const nameStart = chars.lastIndexOf('/') + 1;
  const taken = match_from(chars, q, nameStart) ?? (nameStart > 0 ? match_from(chars, q, 0) : null);
  if (!taken) return null;
  let score = -path.length / 1000;
  const indices: number[] = [];
  taken.forEach((pos, j) => {
    score += 1;
    if (j > 0 && pos === taken[j - 1]! + 1) score += 5;
    if (pos === 0 || BOUNDARY_BEFORE.has(chars[pos - 1]!)) score += 3;
    if (pos >= nameStart) score += 2;
    const unit = from[pos]!;
    // A letter that lowers to two code points is one highlight.
    if (indices[indices.length - 1] !== unit) indices.push(unit);
  });
  return { path, score, indices };
}

export function rank_paths(paths: readonly string[], query: string, limit = 500): FuzzyResult[] {
  const out: FuzzyResult[] = [];
  for (const p of paths) {
    const r = fuzzy_match(query, p);
    if (r) out.push(r);
  }
  out.sort((a, b) => b.score - a.score || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  return out.slice(0, limit);
}
