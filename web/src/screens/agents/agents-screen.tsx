import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { relative_time } from '../../model/format';
import { figures, needs_you_text, queued_text, tasks_parked_text } from '../../model/figures';
import type { Task } from '../../model/records';
import { known_steps } from './stages';
import { queue, session_status, type SessionStatus } from '../../model/task-states';
import { timeline_lanes } from './timeline';
import { useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button, EmptyState, SegmentedControl } from '../../ui';
import { CallsAvoidedTile, SpentTodayTile } from '../../ui/tiles';
import { AgentCard } from './agent-card';
import { ClaudeWindowCard } from './claude-window-card';
import { TimelineView } from './timeline-view';
import './agents.css';

type Filter = 'all' | 'working' | 'waiting';
const SHOWN: readonly SessionStatus[] = ['running', 'needs_you', 'paused', 'queued'];
const HOUR = 3_600_000;
const RECENT_LOADS = 20;
const NO_EVENTS: readonly never[] = [];

const fits = (filter: Filter, s: SessionStatus) => filter === 'all' || (filter === 'working' ? s === 'running' || s === 'paused' : s === 'needs_you');

/** The tasks whose details the screen loads: the shown ones, and up to 20 updated within the hour. */
export function tasks_to_load(shown: readonly Task[], tasks: readonly Task[], now: number): string[] {
  const recent = tasks.slice(0, RECENT_LOADS).filter((t) => now - Date.parse(t.updatedAt) <= HOUR);
  return [...new Set([...shown, ...recent].map((t) => t.id))];
}

export interface AgentsScreenProps {
  taskId?: string | null;
  /** The mascot, drawn in the empty state when the app shows it. */
  mascot?: (mood: 'needsYou' | 'idle') => ReactNode;
  /** The workers panel, which belongs to the app's frame. */
  workersPanel?: ReactNode;
}

export function AgentsScreen({ mascot, workersPanel }: AgentsScreenProps) {
  const store = useVantrelStore();
  const now = useNow(1000);
  const timelineNow = useNow(30_000);
  const tasks = useStoreSelector((s) => s.tasks);
  const details = useStoreSelector((s) => s.details);
  const events = useStoreSelector((s) => s.events);
  const approvals = useStoreSelector((s) => s.approvals);
  const windows = useStoreSelector((s) => s.windows);
  const parked = useStoreSelector((s) => s.parkedTasks);
  const workers = useStoreSelector((s) => s.workers);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const qualifications = useStoreSelector((s) => s.qualifications);
  const dismissals = useStoreSelector((s) => s.inboxDismissals);
  const spendVersion = useStoreSelector((s) => s.spendVersion);
  const usage = useKeyedQuery(`today:${spendVersion}`, async (s) => s.api.getUsage(1));
  const [filter, setFilter] = useState<Filter>('all');

  const withStatus = useMemo(() => tasks.map((t) => ({ t, s: session_status(t) })), [tasks]);
  const cards = useMemo(
    () =>
      SHOWN.flatMap((status) => withStatus.filter((x) => x.s === status).map((x) => x.t)).filter((t) => fits(filter, session_status(t))),
    [withStatus, filter],
  );
  const queued = useMemo(() => queue(tasks), [tasks]);
  const counts = useMemo(() => figures(tasks, approvals, dismissals), [tasks, approvals, dismissals]);
  const inboxCount = counts.needsYou;

  // Each detail is asked for once; a failed load is not asked again.
  const asked = useRef(new Set<string>());
  const startNow = useRef(Date.now());
  const loadIds = useMemo(() => tasks_to_load(cards, tasks, startNow.current), [cards, tasks]);
  useEffect(() => {
    for (const id of loadIds) {
      if (details[id] || asked.current.has(id)) continue;
      asked.current.add(id);
      store.loadTask(id).catch(() => {});
    }
  }, [loadIds, details, store]);

  const slots = workers?.workers.length ?? 0;
  const lanes = timeline_lanes({ now: timelineNow, tasks, details, events, approvals, slots, endpoints });

  const meta = [
    `${counts.working} working`,
    `${counts.waitingForYou} waiting for you`,
    counts.paused > 0 ? `${counts.paused} paused` : null,
    queued_text(counts.queued),
    workers ? `${slots} ${slots === 1 ? 'worker' : 'workers'} + Claude` : null,
  ].filter(Boolean);

  const today = usage.data?.today;
  const avoided = usage.data?.total.claudeAvoided;

  return (
    <div className="agents">
      <header className="agents__head" data-vantrel-perch="header">
        <div>
          <h1>Agents</h1>
          <p className="agents__meta">{meta.join(' · ')}</p>
        </div>
        <span className="agents__clock" aria-label="Now">
          {new Date(now).toLocaleTimeString()}
        </span>
        <SegmentedControl
          label="Filter"
          options={[
            { value: 'all', label: 'All' },
            { value: 'working', label: 'Working' },
            { value: 'waiting', label: 'Waiting' },
          ]}
          value={filter}
          onChange={setFilter}
        />
      </header>

      {cards.length === 0 ? (
        <EmptyState
          title={filter === 'waiting' ? 'Nothing is waiting for you' : 'No agent is working'}
          body="New sessions start here as soon as a worker is free."
          art={mascot?.(inboxCount > 0 ? 'needsYou' : 'idle')}
        />
      ) : (
        <div className="agents__cards">
          {cards.map((t) => (
            <AgentCard
              key={t.id}
              task={t}
              detail={details[t.id]}
              events={events[t.id] ?? NO_EVENTS}
              steps={known_steps(t.id, details[t.id], events[t.id] ?? NO_EVENTS)}
              approvals={approvals}
              endpoints={endpoints}
              qualifications={qualifications}
              now={now}
            />
          ))}
        </div>
      )}

      <TimelineView lanes={lanes} />

      {workersPanel && (
        <div className="agents__section agents__workers">
          <h2>Workers</h2>
          {workersPanel}
        </div>
      )}

      <section className="agents__section" aria-label="Claude">
        <h2>Claude</h2>
        <div className="agents__tiles">
          {today && <SpentTodayTile spentUsd={today.spentUsd} limitUsd={today.limitUsd} />}
          {avoided && (
            <CallsAvoidedTile
              label="Claude calls avoided today"
              steps={avoided.steps}
              savedUsd={avoided.estimatedUsd}
              tokens={avoided.inputTokens + avoided.outputTokens}
            />
          )}
        </div>
        {windows.length === 0 ? (
          <p className="agents__muted">No Claude usage recorded yet.</p>
        ) : (
          <div className="agents__windows">
            {windows.map((w) => (
              <ClaudeWindowCard key={w.endpoint} window={w} now={now} />
            ))}
          </div>
        )}
        {parked > 0 && <p className="agents__muted">{tasks_parked_text(parked)}</p>}
      </section>

      <section className="agents__section" aria-label="Queue">
        <h2>Queue</h2>
        {queued.length === 0 ? (
          <p className="agents__muted">The queue is empty.</p>
        ) : (
          <ul className="agents__queue">
            {queued.map((t) => (
              <li key={t.id}>
                <button type="button" className="agents__queued" onClick={() => (window.location.hash = `#/tasks/${encodeURIComponent(t.id)}`)}>
                  <span>{t.title}</span>
                  <span className="agents__muted">{`P${t.priority} · ${relative_time(t.createdAt, now)}`}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
        {inboxCount > 0 && (
          <Button onClick={() => (window.location.hash = '#/inbox')}>{`Inbox · ${needs_you_text(inboxCount)}`}</Button>
        )}
      </section>
    </div>
  );
}
