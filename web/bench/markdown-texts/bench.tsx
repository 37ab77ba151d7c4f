// One text of bench/markdown-texts.mjs drawn once, as a finished reply is: the lexer alone, then the
// Markdown view rendered and timed to its painted frame. The text is named by the page's query
// (?text=N: the Nth of the hostile texts and then the bounded ones, 0 the ordinary reply).
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { lex_markdown, markdown_library } from '../../src/conversation/renderers/markdown-lexer';
import { MarkdownView } from '../../src/conversation/renderers/markdown-view';
import { painted_frame } from '../lib/painted-frame';
import { BOUNDED_TEXTS, HOSTILE_TEXTS, ORDINARY_REPLY } from '../../e2e/lib/hostile-markdown.mjs';

async function run() {
  const n = Number(new URLSearchParams(location.search).get('text') ?? '0');
  const text = n === 0 ? ORDINARY_REPLY : ([...HOSTILE_TEXTS, ...BOUNDED_TEXTS][n - 1]?.[1] as string);
  await markdown_library.load();
  const l0 = performance.now();
  const doc = lex_markdown(text);
  const lex = performance.now() - l0;
  const root = createRoot(document.getElementById('root')!);
  const t0 = performance.now();
  flushSync(() => root.render(<MarkdownView text={text} chat />));
  const render = performance.now() - t0;
  const draw = render + (await painted_frame());
  const elements = document.getElementById('root')!.getElementsByTagName('*').length;
  return { chars: text.length, tokens: doc.tokens.length, kinds: [...new Set(doc.tokens.map((t) => t.type))].join(','), lex, render, draw, elements };
}

const w = window as unknown as { __result?: unknown };
run().then(
  (result) => (w.__result = result),
  (error: unknown) => (w.__result = { error: String(error) }),
);
