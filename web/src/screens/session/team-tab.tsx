import type { Turn } from '../../conversation/thread/turn-view';
import type { Task, TaskDetail } from '../../model/records';
import type { BlockOf } from '../../model/thread-block';
import { agent_call, call_detail, call_status } from '../../model/tool-calls';
import { worker_label } from '../../model/work-texts';
import { useNow } from '../../store/hooks';
import { is_agent_call, tools_of } from './tool-blocks';

// The Team tab: the sub-agents and their models.

const TEAM_STATE = { ok: 'done', waiting: 'stopped', running: 'running', failed: 'failed' } as const;

/** The lead and one card per Agent call of the thread. */
export function TeamTab({ blocks, model, steps }: { task: Task; blocks: readonly Turn['blocks'][number][]; model: string | null; steps: TaskDetail['steps'] }) {
  const running = new Set(steps.filter((s) => s.state === 'running').map((s) => s.id));
  const calls = tools_of(blocks).filter(is_agent_call);
  const live = (b: BlockOf<'tool'>) => (b.stepId ? running.has(b.stepId) : false);
  // A running call's detail line counts its time.
  const now = useNow(calls.some((b) => !b.result && live(b)) ? 1000 : null);
  return (
    <ul className="team-tab">
      <li className="team-card">
        <strong>
          Lead · {worker_label(steps)}
          {model ? ` · ${model}` : ''}
        </strong>
        <span className="muted">plans, writes the hard parts, decides</span>
      </li>
      {calls.map((b) => {
        const a = agent_call(b.call);
        const state = TEAM_STATE[call_status(b, live(b))];
        // A call with no description says what it came to instead.
        const text = a.description.trim() !== '' ? a.description : call_detail(b, live(b), now);
        return (
          <li key={b.key} className="team-card">
            <strong>
              {a.kind}
              {a.model ? ` · ${a.model}` : ''}
            </strong>
            <span>{text}</span>
            <span className={`chip chip--${state === 'done' ? 'success' : state === 'failed' ? 'danger' : 'info'}`}>{state}</span>
          </li>
        );
      })}
    </ul>
  );
}

// ---- terminal ----
