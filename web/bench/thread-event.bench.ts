// Run by hand: cd web && npx vitest bench --run bench/thread-event.bench.ts
// What a long session's view works out in script for one more event, without a browser: the
// task's thread built on from the events before, its blocks matched against the last list, the
// turn's rows and their height keys, for a session of 5,000 blocks (replies and tool calls of one
// running step, as the session bench seeds it).
import { bench, describe } from 'vitest';
import { reuse_blocks } from '../src/conversation/thread/block-reuse';
import { row_facts } from '../src/conversation/thread/thread-window';
import { turn_rows } from '../src/conversation/thread/turn-view';
import { task_thread } from '../src/model/build-thread';
import { step, task } from '../src/model/fixtures';
import type { ProgressMessage, SupervisorEvent, TaskDetail } from '../src/model/records';
import type { ThreadBlock } from '../src/model/thread-block';

const T0 = Date.parse('2025-01-01T10:00:00Z');
const iso = (ms: number) => new Date(T0 + ms).toISOString();
const opts = { quiet: false, chat: false, showThinking: false };

function session(blocks: number) {
  const events: SupervisorEvent[] = [];
  let seq = 0;
  const push = (message: ProgressMessage) =>
    events.push({ seq: ++seq, at: iso(seq * 100), type: 'step.progress', data: { taskId: 't1', stepId: 's1', message } } as SupervisorEvent);
  for (let n = 0; events.length < (blocks * 3) / 2; n += 1) {
    push({ type: 'assistant', turn: 1 + Math.floor(n / 10), text: `Reply ${n}: still **working** on \`part ${n}\`` });
    push({ type: 'tool_call', turn: 1, id: `c${n}`, name: 'bash', args: JSON.stringify({ command: `cat src/file-${n}.ts` }) });
    push({ type: 'tool_result', turn: 1, id: `c${n}`, name: 'bash', ok: true, preview: '[exit code 0]\none\ntwo\n' });
  }
  const t = task({ id: 't1', state: 'in_progress' });
  const detail = { task: t, steps: [step({ id: 's1', taskId: 't1', state: 'running', startedAt: iso(0) })], artifacts: [], approvals: [] } as unknown as TaskDetail;
  return { t, detail, events, seq };
}

describe('one more event in a long session', () => {
  const s = session(5_000);
  let events = s.events;
  let seq = s.seq;
  let blocks: readonly ThreadBlock[] = reuse_blocks([], task_thread({ task: s.t, detail: s.detail, events }));
  row_facts('t1', turn_rows(blocks, s.detail.steps, opts, []));
  bench('5,000 blocks: thread, reuse, rows, row facts', () => {
    seq += 1;
    events = [...events, { seq, at: iso(seq * 100), type: 'step.progress', data: { taskId: 't1', stepId: 's1', message: { type: 'assistant', turn: 900, text: `Added ${seq}` } } } as SupervisorEvent];
    blocks = reuse_blocks(blocks, task_thread({ task: s.t, detail: s.detail, events }));
    row_facts('t1', turn_rows(blocks, s.detail.steps, opts, [])).index.get(`t1\n${blocks[blocks.length - 1]!.key}`);
  }, { iterations: 300, warmupIterations: 20 });
});
