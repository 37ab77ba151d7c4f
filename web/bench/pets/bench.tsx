// The cost of the pets beside a long thread, read by bench/pets.mjs: mounting a 5,000-block
// thread, and typing a key in the prompt box until the next paint, with the pets out or off
// (the page's query string says which).
import { useState } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { ThreadView } from '../../src/conversation/thread/thread-view';
import type { Turn } from '../../src/conversation/thread/turn-view';
import { ThemeProvider } from '../../src/frame/theme';
import { task } from '../../src/model/fixtures';
import type { ThreadBlock } from '../../src/model/thread-block';
import { PetLayer } from '../../src/pets/layer/pet-layer';
import { fake_client } from '../../src/store/fake-client';
import { StoreProvider } from '../../src/store/hooks';
import { VantrelStore } from '../../src/store/store';

const BLOCKS = 5_000;
const pets = new URLSearchParams(location.search).get('pets') ?? 'one';
localStorage.setItem('vantrel.appearance', JSON.stringify({ followSystem: false, appearance: 'light', layout: 'standard', vantrels: pets }));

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

function Prompt() {
  const [text, setText] = useState('');
  return (
    <section className="composer" data-vantrel-perch="prompt" style={{ margin: '40px 80px 80px', padding: 12, border: '1px solid #ccc' }}>
      <textarea id="prompt" value={text} onChange={(e) => setText(e.target.value)} rows={3} style={{ width: '100%' }} />
    </section>
  );
}

const T = task({ id: 't1' });
const store = new VantrelStore(fake_client());
const none = new Set<string>();

function Page({ blocks }: { blocks: ThreadBlock[] }) {
  const turn: Turn = { task: T, blocks, steps: [], subagents: [], memoryArtifactId: null };
  return (
    <StoreProvider store={store}>
      <ThemeProvider>
        <div style={{ flex: 1, minHeight: 0, display: 'flex', overflow: 'auto' }}>
          <ThreadView turns={[turn]} runningSteps={none} />
        </div>
        <Prompt />
        <PetLayer />
      </ThemeProvider>
    </StoreProvider>
  );
}

const painted = () => new Promise<number>((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0)));

async function run() {
  const root = createRoot(document.getElementById('root')!);
  // The pets (when out) are up and standing before the thread comes.
  flushSync(() => root.render(<Page blocks={[]} />));
  const deadline = performance.now() + 10_000;
  while (pets !== 'off' && !document.querySelector('.pet[data-placed="true"]') && performance.now() < deadline) await painted();
  const t0 = performance.now();
  flushSync(() => root.render(<Page blocks={blocks_of(BLOCKS)} />));
  const mount = (await painted()) - t0;
  // Let the measurements the mount set off run before typing.
  for (let i = 0; i < 30; i++) await painted();
  (document.getElementById('prompt') as HTMLTextAreaElement).focus();
  return { pets, blocks: BLOCKS, mount, placed: document.querySelectorAll('.pet[data-placed="true"]').length };
}

(window as unknown as { __bench: Promise<unknown> }).__bench = run();

// Per key: from the key's event to the paint after it.
const keys: number[] = [];
document.addEventListener('keydown', (e) => {
  const start = e.timeStamp;
  void painted().then((at) => keys.push(at - start));
});
(window as unknown as { __keys: number[] }).__keys = keys;
