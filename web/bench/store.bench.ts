// Run by hand: cd web && npx vitest bench --run bench/
import { bench, describe } from 'vitest';
import { build_thread } from '../src/model/build-thread';
import { step, task } from '../src/model/fixtures';
import type { ProgressMessage, SupervisorEvent } from '../src/model/records';
import { fake_client, type FakeClient } from '../src/store/fake-client';
import { VantrelStore } from '../src/store/store';

const T0 = Date.parse('2025-01-01T10:00:00Z');
const iso = (ms: number) => new Date(T0 + ms).toISOString();
const TASKS = 20;

function stream_events(count: number): SupervisorEvent[] {
  const out: SupervisorEvent[] = [];
  for (let seq = 1; seq <= count; seq++) {
    const taskId = `t${seq % TASKS}`;
    const at = iso(seq * 10);
    // Mostly progress, as a working Supervisor sends, with state changes and updates in between.
    if (seq % 50 === 0) {
      out.push({ seq, at, type: 'task.state_changed', data: { taskId, from: 'in_progress', to: 'checks', reason: null } } as SupervisorEvent);
    } else if (seq % 97 === 0) {
      out.push({ seq, at, type: 'step.finished', data: { step: step({ id: `s${taskId}`, taskId, state: 'succeeded' }) } } as SupervisorEvent);
    } else {
      const message: ProgressMessage = { type: 'assistant', turn: Math.ceil(seq / 100), text: `line ${seq}` };
      out.push({ seq, at, type: 'step.progress', data: { taskId, stepId: `s${taskId}`, message } } as SupervisorEvent);
    }
  }
  return out;
}

function task_events(count: number): SupervisorEvent[] {
  const out: SupervisorEvent[] = [];
  let seq = 0;
  const push = (stepId: string, message: ProgressMessage) =>
    out.push({ seq: ++seq, at: iso(seq * 100), type: 'step.progress', data: { taskId: 't1', stepId, message } } as SupervisorEvent);
  let n = 0;
  while (out.length < count) {
    const stepId = `s${Math.floor(n / 200)}`;
    const turn = Math.floor(n / 5);
    const id = `c${n}`;
    push(stepId, { type: 'thinking', turn, text: 'considering ', done: n % 2 === 0 });
    push(stepId, { type: 'assistant', turn, text: `Reading file ${n}` });
    push(stepId, { type: 'tool_call', turn, id, name: 'bash', args: JSON.stringify({ command: `cat f${n}` }) });
    push(stepId, { type: 'tool_result', turn, id, name: 'bash', ok: true, preview: '[exit code 0]\nok\n' });
    push(stepId, { type: 'usage', turn, inputTokens: 1000, outputTokens: 100 });
    n++;
  }
  return out.slice(0, count);
}

const streamed = stream_events(10_000);
const fiveThousand = task_events(5_000);
const steps = Array.from({ length: 26 }, (_, i) => step({ id: `s${i}`, startedAt: iso(i * 100_000), state: 'succeeded' }));
const thread_task = task({ id: 't1', state: 'done' });
const tasks = Array.from({ length: TASKS }, (_, i) => task({ id: `t${i}` }));

describe('store', () => {
  bench(
    '10,000 stream events into 20 open tasks',
    async () => {
      const client: FakeClient = fake_client({
        listTasks: () => ({ tasks }),
        getTask: (id: string) => ({ task: tasks.find((t) => t.id === id), steps: [], artifacts: [], approvals: [] }),
      });
      const store = new VantrelStore(client, { debounceMs: 150 });
      store.start();
      await new Promise((r) => setTimeout(r, 0));
      await Promise.all(tasks.map((t) => store.loadDetail(t.id)));
      // The store reopens its stream every 1000 events; the Supervisor goes on on the new one.
      for (const ev of streamed) client.last().event(ev);
      (store as unknown as { flush(): void }).flush();
      const kept = Object.values(store.getState().events).reduce((n, list) => n + list.length, 0);
      if (kept !== streamed.length) throw new Error(`kept ${kept} of ${streamed.length} events`);
      store.stop();
    },
    { iterations: 20 },
  );
});

describe('thread', () => {
  bench('build_thread of a 5,000-event task', () => {
    build_thread({ task: thread_task, detail: { task: thread_task, steps, artifacts: [], approvals: [] }, events: fiveThousand });
  });
});
