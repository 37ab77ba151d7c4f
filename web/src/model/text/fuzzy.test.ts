import { describe, expect, it } from 'vitest';
import { fuzzy_match, rank_paths } from './fuzzy';

describe('fuzzy_match', () => {
  it.each([
    // query, path, indices, score without the length penalty
    ['ab', 'a/b.ts', [0, 2], 10],
    ['ab', 'lab.ts', [1, 2], 11],
    // The boundary hit is taken only when the rest of the query still fits after it.
    ['st', 'src/s_t', [4, 6], 1 + 3 + 2 + (1 + 3 + 2)],
    ['abc', 'xab/xc_abc', [7, 8, 9], 1 + 3 + 2 + (1 + 5 + 2) + (1 + 5 + 2)],
    ['cfg', 'app/config.ts', [4, 7, 9], 1 + 3 + 2 + (1 + 2) + (1 + 2)],
    ['a p', 'app', [0, 1], 1 + 3 + 2 + (1 + 5 + 2)],
    ['', 'any', [], 0],
  ])('%s in %s', (query, path, indices, score) => {
    const r = fuzzy_match(query, path)!;
    expect(r.indices).toEqual(indices);
    expect(r.score).toBeCloseTo(score === 0 ? 0 : score - path.length / 1000, 9);
  });

  it('falls back from the file name to the whole path, and fails when letters are missing', () => {
    expect(fuzzy_match('sm', 'src/main.ts')!.indices).toEqual([0, 4]);
    expect(fuzzy_match('zz', 'src/main.ts')).toBeNull();
  });

  it('keeps indices on the original text when a letter lowers to two code points', () => {
    // "İ" lowers to "i" and a combining dot, so later lowered positions are shifted by one.
    expect(fuzzy_match('x', 'İx')!.indices).toEqual([1]);
    expect(fuzzy_match('ix', 'İx')!.indices).toEqual([0, 1]);
  });
});

describe('rank_paths', () => {
  it('orders by score, then by path, within the limit', () => {
    const got = rank_paths(['zz/ab.ts', 'aa/ab.ts', 'nothing', 'x/a_b.ts'], 'ab', 2).map((r) => r.path);
    expect(got).toEqual(['aa/ab.ts', 'zz/ab.ts']);
  });
});
