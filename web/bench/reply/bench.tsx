// Timings of a 262,144-character reply streamed in 200 steps, read by bench/reply.mjs: the lexer
// alone, then the reply's view, each step rendered and timed to its painted frame.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { lex_markdown, markdown_library, type MarkdownDoc } from '../../src/conversation/renderers/markdown-lexer';
import { MarkdownView } from '../../src/conversation/renderers/markdown-view';
import { painted_frame } from '../lib/painted-frame';
import { STEPS, reply_text, stats } from '../lib/long-reply';

async function run() {
  const root = createRoot(document.getElementById('root')!);
  await markdown_library.load();
  const text = reply_text();
  const size = Math.ceil(text.length / STEPS);
  const prefixes: string[] = [];
  for (let n = size; ; n += size) {
    prefixes.push(text.slice(0, Math.min(n, text.length)));
    if (n >= text.length) break;
  }

  // the lexer alone
  let doc: MarkdownDoc | null = null;
  let lexed = 0;
  const lexing: number[] = [];
  for (const prefix of prefixes) {
    const t0 = performance.now();
    doc = lex_markdown(prefix, { streaming: true, previous: doc });
    lexing.push(performance.now() - t0);
    lexed += doc.lexedChars;
  }

  // the view: a step's render, and its work to the painted frame without the wait for the frame to begin
  const renders: number[] = [];
  const work: number[] = [];
  const view = (prefix: string, streaming: boolean) => (
    <div style={{ overflowY: 'auto', height: '100%', width: '100%' }}>
      <MarkdownView text={prefix} streaming={streaming} chat />
    </div>
  );
  for (const prefix of prefixes) {
    const t0 = performance.now();
    flushSync(() => root.render(view(prefix, true)));
    const render = performance.now() - t0;
    renders.push(render);
    work.push(render + (await painted_frame()));
  }
  // the reply done: drawn once more as finished
  const t0 = performance.now();
  flushSync(() => root.render(view(text, false)));
  const done = performance.now() - t0 + (await painted_frame());
  const elements = document.getElementById('root')!.getElementsByTagName('*').length;
  flushSync(() => root.render(null));
  return { chars: text.length, steps: prefixes.length, lexed, lex: stats(lexing), render: stats(renders), work: stats(work), done, elements };
}

const w = window as unknown as { __bench?: Promise<unknown>; __result?: unknown };
w.__bench = run().then(
  (result) => (w.__result = result),
  (error: unknown) => (w.__result = { error: String(error) }),
);
