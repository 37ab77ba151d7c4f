// Texts an agent can write that once held the page for seconds to minutes, and an ordinary reply
// to measure them against: shared by the shell's WebKitGTK journey and bench/markdown-texts.mjs.

const table = (columns, rows) => {
  const line = (cells) => `| ${cells.join(' | ')} |`;
  const head = line(Array.from({ length: columns }, (_, i) => `c${i + 1}`));
  const rule = line(Array.from({ length: columns }, () => '-'));
  const body = Array.from({ length: rows }, (_, r) => line(Array.from({ length: columns }, (_, i) => `${r}.${i}`)));
  return [head, rule, ...body].join('\n');
};

export const ORDINARY_REPLY = [
  '## What changed',
  '',
  'The toggle now keeps its state across reloads. I changed **three files** and added a test; the',
  'storage key is `vantrel.theme` and falls back to the system setting, see [the docs](https://example.com/theme).',
  '',
  '- `src/theme.ts`: reads and writes the choice',
  '- `src/toggle.tsx`: shows it, with a label for screen readers',
  '  - the label reads *Dark theme* or *Light theme*',
  '- `src/theme.test.ts`: the new test',
  '',
  '```ts',
  'export function read_theme(storage: Storage): Theme {',
  "  const saved = storage.getItem('vantrel.theme');",
  "  return saved === 'dark' || saved === 'light' ? saved : system_theme();",
  '}',
  '```',
  '',
  '| File | Lines |',
  '| :--- | ---: |',
  '| src/theme.ts | +24 −3 |',
  '| src/toggle.tsx | +11 −8 |',
  '',
  '> The old key is read once and removed.',
  '',
  'All 212 tests pass.',
].join('\n');

/** Name, text: each drawn as plain text past the renderer's bounds, the window answering after it. */
export const HOSTILE_TEXTS = [
  ['10,000 nested list markers', `${'- '.repeat(10_000)}deep`],
  ['50,000 guillemets', '\u2039'.repeat(50_000)],
  ['10,000 nested link brackets', `${'['.repeat(10_000)}x${']('.repeat(10_000)}`],
  ['a table of 5,000 rows', table(3, 5_000)],
  ['a link title of 20,000 escaped quotes', `[a](b "${'\\"'.repeat(20_000)}`],
  ['a table of 10,000 columns', table(10_000, 1)],
  ['one line of 900 KB', 'lorem ipsum '.repeat(76_800)],
];

const repeated = (block) => Array(Math.floor(200_000 / (block.length + 2))).fill(block).join('\n\n');

/** Name, text: shapes of the hostile texts kept just within the bounds, block after block (the bench's). */
export const BOUNDED_TEXTS = [
  ['blocks of 125 escaped quotes in a link title', repeated(`[a](b "${'\\"'.repeat(125)}")`)],
  ['blocks of lists nested 10 deep', repeated(`${'- '.repeat(10)}deep`)],
  ['blocks of 8 nested link brackets', repeated(`${'['.repeat(8)}x${']('.repeat(8)}`)],
  ['paragraphs of 1,000 emphasis markers', repeated('*a* '.repeat(250))],
  ['tables of 1,000 rows', repeated(table(3, 1_000))],
];
