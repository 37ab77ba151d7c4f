// Run by hand: cd web && npx vitest bench --run bench/run-activity.bench.ts
import { bench, describe } from 'vitest';
import { build_thread } from '../src/model/build-thread';
import { step, task } from '../src/model/fixtures';
import type { ProgressMessage, SupervisorEvent } from '../src/model/records';
import { task_activity } from '../src/model/run/activity';
import { task_stages } from '../src/model/run/stages';

const T0 = Date.parse('2025-01-01T10:00:00Z');
const iso = (ms: number) => new Date(T0 + ms).toISOString();

// A long-running coder step: tool calls with output and results, thinking and throughput.
function run_events(count: number): SupervisorEvent[] {
  const out: SupervisorEvent[] = [
    { seq: 1, at: iso(0), type: 'step.started', data: { step: step({ id: 's1', startedAt: iso(0), role: 'coder', model: 'box:qwen3' }) } } as SupervisorEvent,
  ];
  for (let seq = 2; seq <= count; seq++) {
    const turn = Math.ceil(seq / 8);
    const id = `c${turn}`;
    const kinds: ProgressMessage[] = [
      { type: 'model_request', turn, state: 'sent', contextTokens: 1000 * turn },
      { type: 'model_request', turn, state: 'first_token' },
      { type: 'thinking', turn, text: `step ${seq}` },
      { type: 'thinking', turn, text: '.', done: true },
      { type: 'tool_call', turn, id, name: 'Bash', args: '{"command":"npm test"}' },
      { type: 'tool_output', id, tail: `line ${seq} http://localhost:5173/` },
      { type: 'tool_result', turn, id, name: 'Bash', ok: true, preview: 'ok' },
      { type: 'throughput', turn, outputTokens: 100, tokensPerSec: 40 },
    ];
    out.push({ seq, at: iso(seq * 10), type: 'step.progress', data: { taskId: 't1', stepId: 's1', message: kinds[seq % 8]! } } as SupervisorEvent);
  }
  return out;
}

const events = run_events(5000);
const t = task({ id: 't1', createdAt: iso(0), updatedAt: iso(50_000) });
const blocks = build_thread({ task: t, events });

describe('activity of a task with 5,000 events, every render', () => {
  bench('memoised (same task and events length)', () => {
    task_activity({ task: t, events, blocks });
  });
  bench('computed afresh (a changed task each time)', () => {
    task_activity({ task: { ...t }, events, blocks });
  });
  bench('stages alone', () => {
    task_stages(t, null, events);
  });
});
