import { useEffect, useRef } from 'react';
import { scroll_to_step } from '../../conversation/thread/follow-scroll';
import {
  activity_meta,
  activity_model,
  endpoint_aria,
  endpoint_use_text,
  queue_entry_text,
  slot_pips,
  slot_user_text,
  type QueueEntry,
  type SlotUser,
} from './activity';
import type { Task } from '../../model/records';
import { useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, EmptyState, cx } from '../../ui';
import { WindowedList } from '../../ui/windowed-list';
import { AgentGraph } from '../agents/agent-graph-view';
import './activity.css';

const queue_key = (q: QueueEntry) => q.task.id;
const queue_text = (q: QueueEntry) => q.task.title;

const NO_EVENTS: readonly never[] = [];
const BUCKET_MS = 2000;

const open_task = (task: Pick<Task, 'id'>) => {
  window.location.hash = `#/tasks/${encodeURIComponent(task.id)}`;
};

function Users({ users, now }: { users: readonly SlotUser[]; now: number }) {
  return (
    <ul className="activity__users">
      {users.map((u, i) => (
        <li key={`${u.taskId ?? 'vantrel'}:${i}`} className={cx(!u.mine && 'is-other')}>
          {slot_user_text(u, now)}
          {!u.mine && <span className="activity__muted"> (not yours)</span>}
        </li>
      ))}
    </ul>
  );
}

export function ActivityScreen(_props: { taskId?: string | null; onOpenTask?: (task: Task) => void }) {
  const onOpen = _props.onOpenTask ?? open_task;
  const store = useVantrelStore();
  const now = useNow(1000);
  const tasks = useStoreSelector((s) => s.tasks);
  const details = useStoreSelector((s) => s.details);
  const events = useStoreSelector((s) => s.events);
  const reply = useKeyedQuery(`activity:${Math.floor(now / BUCKET_MS)}`, async (s) => s.api.getActivity());
  const model = activity_model(reply.data, tasks);

  const asked = useRef(new Set<string>());
  useEffect(() => {
    for (const t of model.running) {
      if (details[t.id] || asked.current.has(t.id)) continue;
      asked.current.add(t.id);
      store.loadTask(t.id).catch(() => {});
    }
  }, [model.running, details, store]);

  return (
    <div className="activity">
      <header className="activity__head" data-vantrel-perch="header">
        <h1>Activity</h1>
        <p className="activity__muted">{activity_meta(model)}</p>
      </header>

      <section className="activity__section" aria-label="Model servers">
        <h2>Model servers</h2>
        {model.endpoints.length === 0 ? (
          <p className="activity__muted">{reply.error && !reply.data ? 'Could not read the model servers.' : 'No model server is in use.'}</p>
        ) : (
          <div className="activity__servers">
            {model.endpoints.map((e) => (
              <section key={e.endpoint} className="activity__server" aria-label={endpoint_aria(e)}>
                <header className="activity__server-head">
                  <strong>{e.endpoint}</strong>
                  <span className="activity__pips" aria-hidden="true">
                    {slot_pips(e).map((busy, i) => (
                      <span key={i} className={cx('activity__pip', busy && 'is-busy')} />
                    ))}
                  </span>
                  <span className="activity__muted">{endpoint_use_text(e)}</span>
                </header>
                <div className="activity__row">
                  <span className="activity__row-label">Now</span>
                  {e.active.length === 0 ? <span className="activity__muted">idle</span> : <Users users={e.active} now={now} />}
                </div>
                {e.waiting.length > 0 && (
                  <div className="activity__row">
                    <span className="activity__row-label">Waiting</span>
                    <Users users={e.waiting} now={now} />
                  </div>
                )}
              </section>
            ))}
          </div>
        )}
      </section>

      <section className="activity__section" aria-label="Queue">
        <h2>Queue</h2>
        <p className="activity__muted">Your tasks always run first; guests' queue behind them.</p>
        {model.queue.length === 0 ? (
          <p className="activity__muted">Nothing is waiting to start.</p>
        ) : (
          <WindowedList
            as="ol"
            className="activity__queue"
            items={model.queue}
            keyOf={queue_key}
            heldText={queue_text}
            render={(q) => (
              <li key={q.task.id}>
                <button type="button" className="activity__entry" onClick={() => onOpen(q.task)}>
                  <span className="activity__position">{q.position}</span>
                  <span className="activity__title">{q.task.title}</span>
                  {q.guest && <Badge>guest</Badge>}
                  <span className="activity__muted">{queue_entry_text(q)}</span>
                </button>
              </li>
            )}
          />
        )}
      </section>

      <section className="activity__section" aria-label="Running">
        <h2>Running</h2>
        {model.running.length === 0 ? (
          <EmptyState title="No agent is working" body="Running tasks show here as trees." />
        ) : (
          model.running.map((t) => (
            <div key={t.id} className="activity__task">
              <h3 className="activity__task-head">
                <button type="button" className="activity__task-title" onClick={() => onOpen(t)}>
                  {t.title}
                </button>
                {t.guestId && <Badge>guest</Badge>}
              </h3>
              <AgentGraph
                task={t}
                detail={details[t.id]}
                events={events[t.id] ?? NO_EVENTS}
                maxRows={8}
                onOpenStep={(stepId) => {
                  onOpen(t);
                  void scroll_to_step(stepId);
                }}
              />
            </div>
          ))
        )}
      </section>
    </div>
  );
}
