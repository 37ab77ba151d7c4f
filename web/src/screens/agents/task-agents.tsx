// The stage strip and agent graph the session's details pane shows.
import { lazy, Suspense, useEffect } from 'react';
import type { Step, Task } from '../../model/records';
import { stage_strip, strip_entry_label } from './stages';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { cx } from '../../ui';
import './agents.css';

// The graph is a chunk of its own: the strip is always shown, the graph only on its tab.
const AgentGraph = lazy(() => import('./agent-graph-view').then((m) => ({ default: m.AgentGraph })));

const NO_EVENTS: readonly never[] = [];

export function StageStrip({ task, steps }: { task: Task; steps: readonly Step[] }) {
  const endpoints = useStoreSelector((s) => s.endpoints);
  const strip = stage_strip(task, steps, endpoints);
  return (
    <ol className="stage-strip" aria-label="Stages">
      {strip.map((e) => (
        <li key={e.stage} className={cx('stage-strip__stage', `is-${e.state}`)} aria-label={`${strip_entry_label(e)}: ${e.state}`}>
          {strip_entry_label(e)}
        </li>
      ))}
    </ol>
  );
}

export function AgentGraphTab({ task, onStep }: { task: Task; onStep?: (stepId: string) => void }) {
  const store = useVantrelStore();
  const detail = useStoreSelector((s) => s.details[task.id]);
  const events = useStoreSelector((s) => s.events[task.id]) ?? NO_EVENTS;
  useEffect(() => {
    if (!detail) store.loadTask(task.id).catch(() => {});
  }, [store, task.id, detail]);
  return (
    <Suspense fallback={null}>
      <AgentGraph task={task} detail={detail} events={events} showKey onOpenStep={onStep ? (id) => onStep(id) : undefined} />
    </Suspense>
  );
}
