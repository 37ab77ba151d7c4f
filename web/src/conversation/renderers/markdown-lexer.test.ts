import type { Token } from 'marked';
import { beforeAll, describe, expect, it } from 'vitest';
import { close_open_inline, lex_markdown, markdown_library, scan_inline_markers, stable_token_count, type MarkdownDoc } from './markdown-lexer';

beforeAll(() => markdown_library.load());

const kinds = (tokens: readonly Token[]) => tokens.filter((t) => t.type !== 'space').map((t) => t.type);
const inline_kinds = (t: Token | undefined): string[] => ((t as { tokens?: Token[] } | undefined)?.tokens ?? []).map((x) => x.type);
const shown = (text: string) => lex_markdown(text, { streaming: true });
// what a view draws, without the positions and extra fields that differ between equal trees
const drawn = (doc: MarkdownDoc) => JSON.stringify(doc.tokens.filter((t) => t.type !== 'space'));

describe('streaming tail', () => {
  it.each([
    ['bold being typed', 'hello **wor', ['paragraph'], ['text', 'strong']],
    ['code span being typed', 'use `foo', ['paragraph'], ['text', 'codespan']],
    ['link being typed', 'see [the docs](http://exa', ['paragraph'], ['text']],
    ['image being typed', 'look ![a cat](cat.pn', ['paragraph'], ['text']],
    ['a bare list bullet', 'para\n\n- ', ['paragraph'], ['text']],
    ['a bare numbered marker', 'para\n\n12.', ['paragraph'], ['text']],
    ['a bare heading marker', 'para\n\n## ', ['paragraph'], ['text']],
    ['an empty task box', 'para\n\n- [', ['paragraph'], ['text']],
    ['a table header with its delimiter row', 'text\n| a | b |\n| - | - |', ['paragraph'], ['text']],
    ['a lone pipe line ending a paragraph', 'text\n| a', ['paragraph'], ['text']],
    ['strong and emphasis opened together', '***both', ['paragraph'], ['em']],
  ])('%s', (_name, text, blocks, inline) => {
    const doc = shown(text);
    expect(kinds(doc.tokens)).toEqual(blocks);
    expect(inline_kinds(doc.tokens.find((t) => t.type === 'paragraph'))).toEqual(inline);
  });

  it('shows the table once a body row has ended', () => {
    expect(kinds(shown('text\n| a | b |\n| - | - |\n| 1 | 2 |\n').tokens)).toEqual(['paragraph', 'table']);
  });

  it('hides a closing fence while it is typed, and keeps the fence open', () => {
    for (const tail of ['`', '``', '  ``']) {
      const code = shown(`\`\`\`js\nlet a = 1;\n${tail}`).tokens[0] as Token & { text: string; lang: string };
      expect(code.type).toBe('code');
      expect(code.lang).toBe('js');
      expect(code.text).toBe('let a = 1;');
    }
  });

  it('does not draw a streaming reply differently once it is done', () => {
    const doc = lex_markdown('Some **bold** and `code`.\n\n- a\n- b\n', { streaming: true });
    expect(drawn(doc)).toBe(drawn(lex_markdown('Some **bold** and `code`.\n\n- a\n- b\n')));
  });
});

describe('close_open_inline', () => {
  it.each([
    ['nothing open', 'plain text ', 'plain text '],
    ['trailing space before a closer', 'a *b ', 'a *b*'],
    ['bold', 'a **bold', 'a **bold**'],
    ['strike', 'a ~~gone', 'a ~~gone~~'],
    ['single tilde is text', 'about ~5', 'about ~5'],
    ['nested, innermost first', '**bold _and em', '**bold _and em_**'],
    ['dangling closer is cut', '**bold** then **', '**bold** then'],
    ['code span keeps the runs outside it', '**x `a*b', '**x `a*b`**'],
    ['escaped marker', 'not \\*open', 'not \\*open'],
    ['snake_case word', 'call my_func', 'call my_func'],
    ['list item region', 'para\n\n- item **b', 'para\n\n- item **b**'],
    ['unfinished link keeps its text', 'go [here](http://x', 'go here'],
    ['unfinished image goes', 'see ![pic', 'see '],
    ['an empty code span waits for its text', 'a `', 'a'],
    ['an empty double-tick span, with the runs outside it', '**x ``', '**x**'],
    ['a code span with text is closed', 'a `c', 'a `c`'],
  ])('%s', (_name, text, closed) => {
    expect(close_open_inline(text)).toBe(closed);
  });

  it('reports an open code span by its ticks', () => {
    expect(scan_inline_markers('a ``b ` c').ticks).toBe(2);
    expect(scan_inline_markers('a ``b`` c').ticks).toBe(0);
  });
});

describe('stable tokens and reuse', () => {
  it('leaves the last token and its link definitions unstable', () => {
    const doc = lex_markdown('one\n\n[a]: http://a\n\ntwo');
    expect(kinds(doc.tokens)).toEqual(['paragraph', 'def', 'paragraph']);
    expect(kinds(doc.tokens.slice(0, stable_token_count(doc.tokens)))).toEqual(['paragraph']);
    const tail = lex_markdown('one\n\n[a]: http://a\n[b]: http://b\n');
    expect(kinds(tail.tokens.slice(0, stable_token_count(tail.tokens)))).toEqual(['paragraph']);
  });

  it('re-lexes only the tail of a growing text', () => {
    const first = lex_markdown('Intro paragraph.\n\nSecond paragraph.\n\nThird is gro', { streaming: true });
    expect(first.stableEnd).toBe('Intro paragraph.\n\nSecond paragraph.\n\n'.length);
    const next = lex_markdown(`${first.text}wing`, { streaming: false, previous: first });
    expect(next.lexedChars).toBe(next.source.length - first.stableEnd);
    expect(next.tokens.slice(0, first.stableCount)).toEqual(first.tokens.slice(0, first.stableCount));
    expect(lex_markdown(next.text, { previous: next })).toBe(next);
  });

  it('lexing every prefix with the previous result ends as one lex of the whole', () => {
    const text = [
      '# Title\n\nSome *emphasis*, a [link][ref] and `code`.\n\n',
      '- one\n- two **bold**\n  continued\n\n1. first\n2. second\n\n',
      '> quoted\n> more\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n\n',
      '```ts\nconst x = 1;\n```\n\nSetext\n======\n\n[ref]: https://example.com\n\nThe end ~~struck~~.\n',
    ].join('');
    let doc: MarkdownDoc | null = null;
    let fullLexes = 0;
    for (let n = 1; n <= text.length; n += 1) {
      const tail = n - (doc?.stableEnd ?? 0);
      doc = lex_markdown(text.slice(0, n), { streaming: true, previous: doc });
      // a tail is lexed at most six times (trims and closing); more means it went back to the start
      if (doc.lexedChars > 6 * tail) fullLexes += 1;
    }
    doc = lex_markdown(text, { streaming: false, previous: doc });
    expect(drawn(doc)).toBe(drawn(lex_markdown(text)));
    // only the late link definition may send it back to the start
    expect(fullLexes).toBeLessThanOrEqual(1);
  });

  it('prepares only the open block of a streamed step: the blocks before it are lexed once', () => {
    const done = 'A finished paragraph with **bold**.\n\n- an item\n- another\n\n'.repeat(20);
    const open = 'The open paragraph with **bold being ty';
    const doc = lex_markdown(done + open, { streaming: true });
    // the whole once, then the open paragraph again, closed
    expect(doc.lexedChars).toBeLessThan(done.length + 3 * open.length + 10);
    expect(doc.stableEnd).toBe(done.length);
    expect(inline_kinds(doc.tokens[doc.tokens.length - 1])).toEqual(['text', 'strong']);
    expect(drawn(lex_markdown(`${done + open}ped**`, { streaming: true, previous: doc }))).toBe(drawn(lex_markdown(`${done + open}ped**`)));
  });

  it('re-lexes from the start when a new link definition arrives, so earlier references resolve', () => {
    const start = lex_markdown('See [docs] here.\n\nMore text.\n\nAnd more.', { streaming: true });
    expect(start.stableCount).toBeGreaterThan(0);
    expect(JSON.stringify(start.tokens[0])).not.toContain('"type":"link"');
    const text = 'See [docs] here.\n\nMore text.\n\nAnd more.\n\n[docs]: https://docs.example\n\nEnd.\n\nLast';
    const grown = lex_markdown(text, { streaming: true, previous: start });
    expect(JSON.stringify(grown.tokens[0])).toContain('"href":"https://docs.example"');
    expect(grown.lexedChars).toBeGreaterThanOrEqual(text.length);
  });

  it('drops a stable part that the new text no longer starts with', () => {
    const first = lex_markdown('Alpha.\n\nBeta', { streaming: true });
    const other = lex_markdown('Gamma.\n\nDelta', { streaming: true, previous: first });
    expect(drawn(other)).toBe(drawn(lex_markdown('Gamma.\n\nDelta', { streaming: true })));
  });
});

describe('a long text read in windows', () => {
  // every kind of block, blocks that run on past a window, and blocks a cut could change
  const parts = [
    '# Heading\n\nA paragraph with **bold**, a [ref][r1] and `code`.\nIts lazy second line.\n\n',
    'Setext title\n============\n\n',
    '- one\n- two with *more*\n  continued\n\n  - nested\n\n1. first\n2. second\n\n',
    '> quoted\ncontinued lazily\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n| 3 | 4 |\n\n',
    '```ts\nconst x = 1;\n\nconst y = 2;\n```\n\n    indented code\n    more\n\npara\n    not code, a lazy line\n\n',
    '<div>\nhtml block\n</div>\n\n[r1]: https://example.com/one "One"\n\n---\n\n- [ ] task\n- [x] done\n\n',
  ];
  const library = () => markdown_library.get()!;

  it.each([
    ['many small blocks', parts.join('').repeat(40)],
    ['a fenced block longer than several windows', `Intro.\n\n\`\`\`\n${'line of code\n'.repeat(600)}\`\`\`\n\nAfter.\n`],
    ['a list longer than a window', `${'- an item of the one long list\n'.repeat(200)}\nAfter.\n`],
    ['a paragraph longer than a window', `${'words of one paragraph '.repeat(300)}\n\nAfter.\n`],
    ['a reference defined at its end', `${'See [late] here.\n\n'.repeat(200)}[late]: https://example.com/late\n`],
  ])('lexes %s as the library does in one pass', (_name, text) => {
    const ours = lex_markdown(text);
    const theirs = library().Lexer.lex(text, { gfm: true });
    expect(ours.tokens).toEqual([...theirs]);
  });
});

describe('caps', () => {
  it('does not parse a text over 262,144 characters', () => {
    const doc = lex_markdown(`# big\n${'x'.repeat(262_145 - 6)}`);
    expect(doc.source.length).toBe(262_145);
    expect(doc.tokens).toHaveLength(1);
    expect(doc.tokens[0]).toMatchObject({ type: 'code', text: doc.source });
    expect(doc.stableCount).toBe(0);
    expect(kinds(lex_markdown('# big\nbody').tokens)).toEqual(['heading', 'paragraph']);
  });

  it('keeps an inline item with over 1,000 emphasis markers as plain text', () => {
    const thousand = '*a* '.repeat(250) + '_b_ '.repeat(250);
    expect(inline_kinds(lex_markdown(thousand).tokens[0])).toContain('em');
    const para = lex_markdown(`${thousand}_`).tokens[0];
    expect(inline_kinds(para)).toEqual(['text']);
  });

  it('gives up on a tree nested too deep, keeping the rest as preformatted text', () => {
    expect(kinds(lex_markdown(`${'>'.repeat(10)} deep`).tokens)).toEqual(['blockquote']);
    // deeper markers than these never reach the lexer: they are drawn as plain text
    const deep = lex_markdown(`Intro.\n\n${'- '.repeat(12)}deep`);
    expect(kinds(deep.tokens)).toEqual(['code']);
    expect(deep.tokens[0]).toMatchObject({ text: deep.source });
  });

  it('normalises line ends', () => {
    expect(lex_markdown('a\r\nb\rc').source).toBe('a\nb\nc');
  });
});
