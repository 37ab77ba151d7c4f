// Timings of the streaming reply and of long threads, read by bench/thread.mjs. Each timing runs
// from the change to the next painted frame.
import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { task } from '../../src/model/fixtures';
import type { ThreadBlock } from '../../src/model/thread-block';
import { lex_markdown, markdown_library, type MarkdownDoc } from '../../src/conversation/renderers/markdown-lexer';
import { MarkdownView } from '../../src/conversation/renderers/markdown-view';
import { ThreadView } from '../../src/conversation/thread/thread-view';
import type { Turn } from '../../src/conversation/thread/turn-view';
import { StoreProvider } from '../../src/store/hooks';
import { fake_client } from '../../src/store/fake-client';
import { VantrelStore } from '../../src/store/store';
import { STEPS, reply_text, stats } from '../lib/long-reply';

const AT = '2025-01-01T10:00:00.000Z';

/** Resolves after the next frame was painted. */
const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
/** Resolves after the next frame was painted, with the time from the frame's start to then. */
const painted_frame = () =>
  new Promise<number>((r) =>
    requestAnimationFrame(() => {
      const f0 = performance.now();
      setTimeout(() => r(performance.now() - f0), 0);
    }),
  );
const frames = async (n: number) => {
  for (let i = 0; i < n; i += 1) await painted();
};

function blocks_of(n: number): ThreadBlock[] {
  const out: ThreadBlock[] = [{ kind: 'prompt', key: 'prompt', at: AT, task: task({ id: 't1' }) }];
  for (let i = 1; i < n; i += 1) {
    if (i % 3 === 0) out.push({ kind: 'assistant', key: `a${i}`, at: AT, stepId: 's1', text: `Reply ${i} with **bold** and \`code\`.\n\nA second paragraph, ${'long '.repeat(i % 40)}enough to wrap on some rows.` });
    else if (i % 3 === 1) out.push({ kind: 'tool', key: `c${i}`, at: AT, stepId: 's1', call: { type: 'tool_call', turn: 1, id: `c${i}`, name: 'Read', args: '{"path":"src/a.ts"}' }, result: { type: 'tool_result', turn: 1, id: `c${i}`, name: 'Read', ok: true, preview: 'one\ntwo' } });
    else out.push({ kind: 'note', key: `n${i}`, at: AT, text: `Note ${i}` });
  }
  // a word only the early part holds, for find
  if (n > 2) out[2] = { kind: 'note', key: 'n2', at: AT, text: 'Note 2 says periwinkle' };
  return out;
}

/** A controlled prompt box, as the composer is. */
function Box() {
  const [value, setValue] = useState('');
  return <textarea id="box" rows={3} style={{ width: '100%' }} value={value} onChange={(e) => setValue(e.target.value)} />;
}

async function type_keys(n: number): Promise<number[]> {
  const el = document.getElementById('box') as HTMLTextAreaElement;
  el.focus();
  const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  const out: number[] = [];
  for (let i = 0; i < n; i += 1) {
    const t0 = performance.now();
    set.call(el, `${el.value}k`);
    el.dispatchEvent(new Event('input', { bubbles: true }));
    await painted();
    out.push(performance.now() - t0);
  }
  return out;
}

const heap = () => {
  (window as unknown as { gc?: () => void }).gc?.();
  return ((performance as unknown as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? 0) / 1048576;
};

async function thread_case(root: Root, n: number) {
  const store = new VantrelStore(fake_client());
  const T = task({ id: 't1' });
  const turn = (bs: ThreadBlock[]): Turn => ({ task: T, blocks: bs, steps: [], subagents: [], memoryArtifactId: null });
  const none = new Set<string>();
  const view = (t: Turn) => (
    <StoreProvider store={store}>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%', width: '100%' }}>
        <ThreadView turns={[t]} runningSteps={none} />
        <Box />
      </div>
    </StoreProvider>
  );
  const blocks = blocks_of(n);
  const timed = async (fn: () => void) => {
    const t0 = performance.now();
    flushSync(fn);
    await painted();
    return performance.now() - t0;
  };
  const mount = await timed(() => root.render(view(turn(blocks))));
  await frames(10);
  const grown = [...blocks, { kind: 'note', key: 'new', at: AT, text: 'one more' } as ThreadBlock];
  const oneBlock = await timed(() => root.render(view(turn(grown))));
  await frames(5);
  const live: ThreadBlock = { kind: 'assistant', key: 'live', at: AT, stepId: 's1', text: 'Growing **reply** te', streaming: true };
  await timed(() => root.render(view(turn([...grown, live]))));
  await frames(5);
  const liveStep = await timed(() => root.render(view(turn([...grown, { ...live, text: 'Growing **reply** text that goes on' } as ThreadBlock]))));
  await frames(5);
  const keys = stats(await type_keys(40));
  const nodes = document.getElementsByTagName('*').length;
  const mib = heap();

  // scroll from the end to the top, 150 px a frame, and note each frame's gap
  const box = document.querySelector<HTMLElement>('.thread__scroll')!;
  const gaps: number[] = [];
  let last = performance.now();
  while (box.scrollTop > 0) {
    box.scrollTop = Math.max(0, box.scrollTop - 150);
    await new Promise((r) => requestAnimationFrame(r));
    const now = performance.now();
    gaps.push(now - last);
    last = now;
    if (gaps.length > 3_000) break;
  }
  await frames(10);
  (document.activeElement as HTMLElement | null)?.blur();
  const found = (window as unknown as { find: (s: string, c: boolean, b: boolean, w: boolean) => boolean }).find('periwinkle', false, false, true);
  await frames(10);
  const jumpButton = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Jump to latest'));
  const t0 = performance.now();
  jumpButton?.click();
  await painted();
  const jump = performance.now() - t0;
  await frames(10);
  const atEnd = box.scrollHeight - box.clientHeight - box.scrollTop < 2;
  flushSync(() => root.render(null));
  const scroll = { frames: gaps.length, ...stats(gaps), over33: gaps.filter((g) => g > 33.4).length };
  return { blocks: n, mount, oneBlock, liveStep, keys, nodes, heapMiB: mib, scroll, found, jump, jumped: Boolean(jumpButton), atEnd };
}

async function run() {
  const root = createRoot(document.getElementById('root')!);
  const only = new URLSearchParams(location.search).get('only');
  // the page fetches the Markdown library on first use; the timings start once it is there
  await markdown_library.load();
  if (only === 'large') return { large: await thread_case(root, 5_000) };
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

  // the view: one render per step, its time alone and to the painted frame; the work leaves out the
  // wait for the frame to begin, which the display's 60 Hz sets, so it shows what a step costs
  const steps: number[] = [];
  const renders: number[] = [];
  const work: number[] = [];
  for (let n = size; ; n += size) {
    const prefix = text.slice(0, Math.min(n, text.length));
    const t0 = performance.now();
    flushSync(() => root.render(<div style={{ overflowY: 'auto', height: '100%', width: '100%' }}><MarkdownView text={prefix} streaming chat /></div>));
    const render = performance.now() - t0;
    renders.push(render);
    const frame = await painted_frame();
    steps.push(performance.now() - t0);
    work.push(render + frame);
    if (prefix.length === text.length) break;
  }
  flushSync(() => root.render(null));
  if (only === 'reply') return { reply: { chars: text.length, steps: STEPS, render: stats(renders), work: stats(work), ...stats(steps), lexed, summed } };

  flushSync(() => root.render(<div style={{ display: 'flex', flexDirection: 'column', justifyContent: 'flex-end', height: '100%', width: '100%' }}><Box /></div>));
  const bareKeys = stats(await type_keys(40));
  flushSync(() => root.render(null));
  const small = await thread_case(root, 10);
  // ten blocks do not scroll: the jump and the scroll frames compare with a hundred
  const scrolling = await thread_case(root, 100);
  const large = await thread_case(root, 5_000);
  return { reply: { chars: text.length, steps: STEPS, render: stats(renders), work: stats(work), ...stats(steps), lexed, summed }, bareKeys, small, scrolling, large };
}

(window as unknown as { __bench: Promise<unknown> }).__bench = run();
