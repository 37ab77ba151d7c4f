import type { Token } from 'marked';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { MAX_BRACKET_DEPTH, MAX_LINE_CHARS, MAX_NESTING, MAX_TABLE_COLUMNS, MAX_TABLE_ROWS, bound_note, over_bounds, type BoundReason } from './markdown-bounds';
import { lex_markdown, markdown_library, type MarkdownDoc, type PlainBlock } from './markdown-lexer';

beforeAll(() => markdown_library.load());
afterEach(() => vi.restoreAllMocks());

const table = (columns: number, rows: number) => {
  const line = (cells: string[]) => `| ${cells.join(' | ')} |`;
  const cells = (f: (i: number) => string) => Array.from({ length: columns }, (_, i) => f(i));
  return [line(cells((i) => `c${i}`)), line(cells(() => '-')), ...Array.from({ length: rows }, (_, r) => line(cells((i) => `${r}${i}`)))].join('\n');
};
const indented_list = (levels: number) => Array.from({ length: levels }, (_, i) => `${'  '.repeat(i)}- level ${i}`).join('\n');

// Each shape just past its bound, and the same shape just within it, formatted as usual.
const SHAPES: [string, BoundReason, string, string][] = [
  ['list markers on one line', 'nesting', `${'- '.repeat(MAX_NESTING + 1)}deep`, `${'- '.repeat(4)}deep`],
  ['quote markers on one line', 'nesting', `${'> '.repeat(MAX_NESTING + 1)}deep`, `${'> '.repeat(4)}deep`],
  ['a list nested by indent', 'nesting', indented_list(MAX_NESTING + 1), indented_list(5)],
  ['a long line', 'line', 'a'.repeat(MAX_LINE_CHARS + 1), 'a'.repeat(MAX_LINE_CHARS)],
  ['a long line of guillemets', 'line', '\u2039'.repeat(MAX_LINE_CHARS + 1), '\u2039'.repeat(400)],
  ['nested link brackets', 'brackets', `${'['.repeat(MAX_BRACKET_DEPTH + 1)}x${']('.repeat(MAX_BRACKET_DEPTH + 1)}`, `${'['.repeat(2)}x${']('.repeat(2)}`],
  ['nested parentheses over lines', 'brackets', `${'(\n'.repeat(MAX_BRACKET_DEPTH + 1)}x`, '(a) (b)\n'.repeat(40)],
  ['escaped quotes in a link title', 'markup', `[a](b "${'\\"'.repeat(129)}`, `[a](b "${'\\"'.repeat(20)}")`],
  ['a table of many rows', 'rows', table(3, MAX_TABLE_ROWS + 1), table(3, 50)],
  ['a table of many columns', 'columns', table(MAX_TABLE_COLUMNS + 1, 1), table(20, 2)],
];

const solid = (doc: MarkdownDoc) => doc.tokens.filter((t) => t.type !== 'space');
const kinds = (doc: MarkdownDoc) => solid(doc).map((t) => t.type);

/** What the library's block pass is handed while `run` runs. */
function library_input(run: () => void): string {
  const proto = markdown_library.get()!.Lexer.prototype as unknown as { blockTokens(src: string, tokens: Token[]): Token[] };
  const seen: string[] = [];
  const original = proto.blockTokens;
  vi.spyOn(proto, 'blockTokens').mockImplementation(function (this: unknown, src: string, tokens: Token[]) {
    seen.push(src);
    return original.call(this, src, tokens);
  });
  run();
  return seen.join('\u0000');
}

describe('blocks over the bounds', () => {
  it.each(SHAPES)('%s: shown as plain text with its note, the blocks around it formatted', (_name, reason, over, within) => {
    const text = `Intro with **bold**.\n\n${over}\n\nAfter, with \`code\`.\n`;
    let doc: MarkdownDoc | null = null;
    const seen = library_input(() => {
      doc = lex_markdown(text);
    });
    expect(kinds(doc!)).toEqual(['paragraph', 'plain', 'paragraph']);
    const plain = solid(doc!)[1] as PlainBlock;
    expect(plain.text).toBe(`${over}\n`);
    expect(plain.note).toBe(bound_note(reason));
    // every character is kept, and the library never saw the block
    expect(doc!.tokens.map((t) => t.raw).join('')).toBe(text);
    expect(seen).not.toContain(over.slice(0, 200));
    expect(kinds(lex_markdown(`Intro.\n\n${within}\n`))).not.toContain('plain');
  });

  it('streams such a block as plain text in every step, lexing only the open end', () => {
    const text = `# Title\n\nIntro.\n\n${'- '.repeat(5_000)}deep\n\nThe end.`;
    let doc: MarkdownDoc | null = null;
    const steps: MarkdownDoc[] = [];
    for (let n = 200; n < text.length + 200; n += 997) {
      doc = lex_markdown(text.slice(0, n), { streaming: true, previous: doc });
      steps.push(doc);
    }
    const last = steps[steps.length - 1]!;
    expect(kinds(last)).toEqual(['heading', 'paragraph', 'plain', 'paragraph']);
    // a line of dashes and spaces is a rule until its text comes, then too long a line
    for (const step of steps.filter((s) => s.source.length > MAX_LINE_CHARS + 20)) expect(kinds(step)).toContain('plain');
    // each step lexes no more than the part after the last final block, a few times over
    for (let i = 1; i < steps.length; i += 1) expect(steps[i]!.lexedChars).toBeLessThanOrEqual(7 * (steps[i]!.source.length - steps[i - 1]!.stableEnd));
  });

  it('keeps the link definitions known before a plain block for the text after it', () => {
    const doc = lex_markdown(`[ref]: https://example.com/ref\n\n${'['.repeat(40)}\n\nSee [the page][ref].`);
    expect(kinds(doc)).toEqual(['def', 'plain', 'paragraph']);
    expect(JSON.stringify(solid(doc)[2])).toContain('"href":"https://example.com/ref"');
  });

  it.each([
    ['long lines', `\`\`\`\n${'x'.repeat(MAX_LINE_CHARS * 2)}\n\n${'y'.repeat(MAX_LINE_CHARS * 2)}\n\`\`\``],
    ['deep indents', `~~~py\n${Array.from({ length: 30 }, (_, i) => `${'    '.repeat(i)}- if x${i}:`).join('\n')}\n~~~`],
    ['brackets', `\`\`\`\n${'[('.repeat(500)}\n\`\`\``],
  ])('leaves fenced code with %s to the lexer', (_name, fenced) => {
    expect(over_bounds(fenced)).toEqual([]);
    expect(kinds(lex_markdown(`${fenced}\n\nAfter.`))).toEqual(['code', 'paragraph']);
  });

  it('takes a rule of many spaced dashes for a rule, not nesting', () => {
    expect(over_bounds(`Above.\n\n${'- '.repeat(40)}\n\nBelow.`)).toEqual([]);
  });
});
