// Timings of the streaming reply and of a long thread, read by bench/thread.mjs.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { task } from '../../src/model/fixtures';
import type { ThreadBlock } from '../../src/model/thread-block';
import { lex_markdown, type MarkdownDoc } from '../../src/conversation/renderers/markdown-lexer';
import { MarkdownView } from '../../src/conversation/renderers/markdown-view';
import { ThreadView } from '../../src/conversation/thread/thread-view';
import type { Turn } from '../../src/conversation/thread/turn-view';
import { StoreProvider } from '../../src/store/hooks';
import { fake_client } from '../../src/store/fake-client';
import { VantrelStore } from '../../src/store/store';

const REPLY_CHARS = 262_144;
const STEPS = 200;
const BLOCKS = 5_000;

function reply_text(): string {
  const parts: string[] = [];
  for (let i = 0; parts.join('').length < REPLY_CHARS; i += 1) {
    parts.push(`## Part ${i}\n\nThis paragraph has **bold**, _emphasis_ and \`code\`, and a [link](https://example.com/${i}).\n\n`);
    parts.push(`- item one of ${i}\n- item two with **more**\n\n`);
    if (i % 5 === 0) parts.push('```ts\nconst x: number = 1; // a comment\nexport function f(a: string) { return a.length; }\n```\n\n');
  }
  return parts.join('').slice(0, REPLY_CHARS);
}

const stats = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q: number) => s[Math.min(s.length - 1, Math.floor(q * s.length))]!;
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1]!, total: xs.reduce((a, b) => a + b, 0) };
};

function blocks_of(n: number): ThreadBlock[] {
  const at = '2025-01-01T10:00:00.000Z';
  const out: ThreadBlock[] = [{ kind: 'prompt', key: 'prompt', at, task: task({ id: 't1' }) }];
  for (let i = 1; i < n; i += 1) {
    if (i % 3 === 0) out.push({ kind: 'assistant', key: `a${i}`, at, stepId: 's1', text: `Reply ${i} with **bold** and \`code\`.` });
    else if (i % 3 === 1) out.push({ kind: 'tool', key: `c${i}`, at, stepId: 's1', call: { type: 'tool_call', turn: 1, id: `c${i}`, name: 'Read', args: '{"path":"src/a.ts"}' }, result: { type: 'tool_result', turn: 1, id: `c${i}`, name: 'Read', ok: true, preview: 'one\ntwo' } });
    else out.push({ kind: 'note', key: `n${i}`, at, text: `Note ${i}` });
  }
  return out;
}

async function run() {
  const root = createRoot(document.getElementById('root')!);
  const text = reply_text();
  const size = Math.ceil(text.length / STEPS);

  // the lexer alone: characters lexed against the prefix lengths handed to it
  let doc: MarkdownDoc | null = null;
  let lexed = 0;
  let summed = 0;
  for (let n = size; ; n += size) {
    const prefix = text.slice(0, Math.min(n, text.length));
    doc = lex_markdown(prefix, { streaming: true, previous: doc });
    lexed += doc.lexedChars;
    summed += prefix.length;
    if (prefix.length === text.length) break;
  }

  // the view: one render per step, drawn before the next
  const steps: number[] = [];
  for (let n = size; ; n += size) {
    const prefix = text.slice(0, Math.min(n, text.length));
    const t0 = performance.now();
    flushSync(() => root.render(<MarkdownView text={prefix} streaming chat />));
    steps.push(performance.now() - t0);
    if (prefix.length === text.length) break;
  }
  root.render(null);

  const store = new VantrelStore(fake_client());
  const blocks = blocks_of(BLOCKS);
  const T = task({ id: 't1' });
  const turn = (bs: ThreadBlock[]): Turn => ({ task: T, blocks: bs, steps: [], subagents: [], memoryArtifactId: null });
  const none = new Set<string>();
  const view = (t: Turn) => (
    <StoreProvider store={store}>
      <ThreadView turns={[t]} runningSteps={none} />
    </StoreProvider>
  );
  let t0 = performance.now();
  flushSync(() => root.render(view(turn(blocks))));
  const mount = performance.now() - t0;
  const grown = [...blocks, { kind: 'note', key: 'new', at: '2025-01-01T10:00:00.000Z', text: 'one more' } as ThreadBlock];
  t0 = performance.now();
  flushSync(() => root.render(view(turn(grown))));
  const oneBlock = performance.now() - t0;
  const last = grown.length - 1;
  const live = [...grown.slice(0, last), { kind: 'assistant', key: 'live', at: '2025-01-01T10:00:00.000Z', stepId: 's1', text: 'Growing **reply** te', streaming: true } as ThreadBlock];
  flushSync(() => root.render(view(turn(live))));
  const liveNext = [...live.slice(0, last), { ...live[last]!, text: 'Growing **reply** text that goes on' } as ThreadBlock];
  t0 = performance.now();
  flushSync(() => root.render(view(turn(liveNext))));
  const liveStep = performance.now() - t0;
  return { reply: { chars: text.length, steps: STEPS, ...stats(steps), lexed, summed }, thread: { blocks: BLOCKS, mount, oneBlock, liveStep } };
}

(window as unknown as { __bench: Promise<unknown> }).__bench = run();
