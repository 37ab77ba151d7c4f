import { describe, expect, it } from 'vitest';
import { clip, cluster_at, cluster_start, grapheme_count, graphemes, next_boundary, prev_boundary } from './grapheme';

const thumb = '👍🏽';
const flag = '🇫🇷';
const family = '👨‍👩‍👧';
const accent = 'e\u0301';

describe('grapheme clusters', () => {
  it.each([
    ['plain', 'abc', ['a', 'b', 'c']],
    ['skin tone', `a${thumb}b`, ['a', thumb, 'b']],
    ['flag', `${flag}${flag}`, [flag, flag]],
    ['joined family', `${family}!`, [family, '!']],
    ['combining mark', `${accent}x`, [accent, 'x']],
    ['empty', '', []],
  ])('splits %s', (_name, text, want) => {
    expect(graphemes(text)).toEqual(want);
    expect(grapheme_count(text)).toBe(want.length);
  });

  it('steps over whole clusters in UTF-16 offsets', () => {
    const text = `a${family}b`;
    const after = 1 + family.length;
    expect(next_boundary(text, 1)).toBe(after);
    expect(next_boundary(text, 2)).toBe(after); // from inside the cluster
    expect(prev_boundary(text, after)).toBe(1);
    expect(prev_boundary(text, 3)).toBe(1);
    expect(cluster_start(text, 3)).toBe(1);
    expect(cluster_at(text, 1)).toBe(family);
    expect(next_boundary(text, text.length)).toBe(text.length);
    expect(prev_boundary(text, 0)).toBe(0);
    expect(cluster_at(text, text.length)).toBe('');
  });
});

describe('long texts, segmented in pieces', () => {
  const whole = (text: string) => Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), (s) => s.segment);

  it.each([
    ['mixed clusters around every piece end', `ab${thumb} ${accent}\n${flag}漢字か\u3099\r\nxy`.repeat(120)],
    ['a long run with no certain break', `${family}${thumb}${flag}`.repeat(200)],
    ['carriage returns before line feeds', 'a\r\n'.repeat(300)],
    ['kana with voicing marks', 'か\u3099き'.repeat(300)],
  ])('%s', (_name, text) => {
    expect(graphemes(text)).toEqual(whole(text));
    expect(grapheme_count(text)).toBe(whole(text).length);
  });

  it('steps through a long text cluster by cluster', () => {
    const text = `x${thumb}`.repeat(2000);
    let p = 0;
    let steps = 0;
    while (p < text.length) {
      p = next_boundary(text, p);
      steps += 1;
    }
    expect(steps).toBe(4000);
    expect(prev_boundary(text, text.length)).toBe(text.length - thumb.length);
  });
});

describe('clip', () => {
  it.each([
    ['short text unchanged', 'abc', 5, 'head', 'abc'],
    ['exactly max unchanged', 'abcde', 5, 'head', 'abcde'],
    ['head keeps max-1 and an ellipsis', 'abcdef', 4, 'head', 'abc…'],
    ['tail keeps the last max-1', 'abcdef', 4, 'tail', '…def'],
    // Long in units but short in clusters: nothing to cut.
    ['emoji count as one', `${thumb}${thumb}${thumb}`, 3, 'head', `${thumb}${thumb}${thumb}`],
    ['head never splits a pair', `${thumb}${thumb}${thumb}`, 2, 'head', `${thumb}…`],
    ['tail never splits a flag', `x${flag}${flag}`, 2, 'tail', `…${flag}`],
    ['combining mark stays', `${accent}${accent}${accent}`, 3, 'head', `${accent}${accent}${accent}`],
  ] as const)('%s', (_name, text, max, keep, want) => {
    expect(clip(text, max, keep)).toBe(want);
  });
});
