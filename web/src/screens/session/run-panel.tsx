import { useMemo } from 'react';
import type { CrewPlanRecord } from '../../api/records/crew';
import type { Turn } from '../../conversation/thread/turn-view';
import { crew_role_label } from '../../model/crew/identities';
import { crew_board, type Lane, type LaneState } from '../../model/crew/progress';

import type { SupervisorEvent, Task } from '../../model/records';
import { activity_chip } from '../../model/run/activity';
import { throughput_text } from '../../model/run/throughput';
import type { BlockOf, ThreadBlock } from '../../model/thread-block';
import { bash_call, call_edit, tool_name } from '../../model/tool-calls';
import { useNow, useStoreSelector } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { MemberAvatar, Meter } from '../../ui';
import { useActivity } from './header';
import { cron_in_words } from './texts';

const SCREEN_LINES = 12;
const ROUTINES_SHOWN = 5;
const NO_EVENTS: readonly SupervisorEvent[] = [];

export const LANE_LABELS: Readonly<Record<LaneState, string>> = {
  planned: 'Planned',
  waiting: 'Waiting',
  starting: 'Starting',
  working: 'Working',
  thinking: 'Thinking',
  asking: 'Asks you',
  done: 'Done',
  failed: 'Failed',
  paused: 'Paused',
  stopped: 'Stopped',
};

export interface ScreenLine {
  text: string;
  failed: boolean;
}

/** The last lines of the shell commands, as a terminal would show them; running tells whether one still runs. */
export function screen_lines(blocks: readonly ThreadBlock[], max = SCREEN_LINES): { lines: ScreenLine[]; running: boolean } {
  const lines: ScreenLine[] = [];
  let running = false;
  for (const b of blocks) {
    if (b.kind !== 'tool' || tool_name(b.call.name) !== 'Bash') continue;
    const c = bash_call(b, !b.result);
    const failed = c.status === 'failed';
    lines.push({ text: `$ ${c.command}`, failed });
    for (const l of c.output.replace(/\n$/, '').split('\n')) if (l !== '' || c.output) lines.push({ text: l, failed });
    running = c.status === 'running';
  }
  return { lines: lines.slice(-max), running };
}

/** "So far": the files of successful edits, local spending and Claude turns. */
export function so_far(blocks: readonly ThreadBlock[], steps: readonly { model?: string | null | undefined; costUsd?: number | undefined }[]): string[] {
  const files = new Map<string, { a: number; r: number }>();
  for (const b of blocks) {
    if (b.kind !== 'tool' || !(b as BlockOf<'tool'>).result?.ok) continue;
    const e = call_edit((b as BlockOf<'tool'>).call);
    if (!e) continue;
    const held = files.get(e.path) ?? { a: 0, r: 0 };
    held.a += e.added;
    held.r += e.removed;
    files.set(e.path, held);
  }
  const chips: string[] = [];
  if (files.size > 0) {
    const a = [...files.values()].reduce((n, f) => n + f.a, 0);
    const r = [...files.values()].reduce((n, f) => n + f.r, 0);
    chips.push(`${files.size} ${files.size === 1 ? 'file' : 'files'} · +${a} −${r}`);
  }
  const claude = steps.filter((s) => s.model?.startsWith('claude'));
  const local = steps.filter((s) => s.model && !s.model.startsWith('claude'));
  chips.push(`Local $${local.reduce((n, s) => n + (s.costUsd ?? 0), 0).toFixed(2)}`);
  chips.push(`Claude ${claude.length} ${claude.length === 1 ? 'turn' : 'turns'}`);
  return chips;
}

export interface RunPanelProps {
  task: Task;
  turns: readonly Turn[];
  plan: CrewPlanRecord | null;
  lead: string;
  onAllDetails: () => void;
  onClose: () => void;
  navigate: (hash: string) => void;
}

export function RunPanel({ task, turns, plan, lead, onAllDetails, onClose, navigate }: RunPanelProps) {
  const now = useNow(1000);
  const turn = turns[turns.length - 1];
  const detail = useStoreSelector((s) => s.details[task.id]);
  const events = useStoreSelector((s) => s.events[task.id]) ?? NO_EVENTS;
  const blocks = useMemo(() => turns.flatMap((t) => t.blocks), [turns]);
  const { activity } = useActivity(turn, null);
  const board = useMemo(() => (plan ? crew_board({ plan, task, detail, events, now, blocks: turn?.blocks }) : null), [plan, task, detail, events, now, turn?.blocks]);
  const schedules = useKeyedQuery('schedules', async (s) => (await s.api.listSchedules()).schedules);
  const screen = screen_lines(blocks);
  const busyLane = board?.lanes.find((l) => l.state === 'working' || l.state === 'thinking');
  const name = busyLane?.helper.name ?? activity?.name ?? lead;
  const chip = activity_chip(activity);
  const chips = so_far(blocks, turns.flatMap((t) => t.steps));
  const routines = (schedules.data ?? []).slice(0, ROUTINES_SHOWN);
  return (
    <aside className="run-panel" aria-label="Run" data-vantrel-perch="run-panel">
      <div className="run-panel__head">
        <h2 className="panel-title">Run</h2>
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" title="All details: cost, limits, changes, terminal" onClick={onAllDetails}>
          All details
        </button>
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" aria-label="Close the Run panel" onClick={onClose}>
          ×
        </button>
      </div>
      <figure className="run-panel__screen">
        <div className="run-panel__screen-head">~/work/{task.repo || 'scratch'}</div>
        <pre className="run-panel__lines">
          {screen.lines.length === 0 ? (
            <span className="muted">Nothing on screen yet.</span>
          ) : (
            screen.lines.map((l, i) => (
              <span key={i} className={l.failed ? 'tone-danger' : undefined}>
                {l.text}
                {'\n'}
              </span>
            ))
          )}
          {screen.running && <span aria-hidden="true">▌</span>}
        </pre>
        <figcaption>
          {name}’s screen{screen.running ? ' · live' : ''}
        </figcaption>
      </figure>
      {board && plan ? (
        <section aria-label="Helpers">
          <h3 className="panel-subtitle">
            Helpers <span className="muted">{board.lanes.filter((l) => l.state !== 'planned').length} of {board.lanes.length} started</span>
          </h3>
          <ul className="run-panel__lanes">
            {board.lanes.map((l) => (
              <LaneRow key={l.helper.id} lane={l} />
            ))}
          </ul>
          <p className="run-panel__merge">
            <strong>Then {lead} merges</strong> <span className="muted">Runs the checks, Claude reviews, then your OK</span>
          </p>
        </section>
      ) : (
        <section aria-label="Agent">
          <h3 className="panel-subtitle">Agent</h3>
          <div className="run-panel__agent">
            <strong>
              {activity?.name ?? lead}
              {activity?.role ? ` · ${activity.role}` : ''}
            </strong>
            <span className="muted">{activity?.doing ?? 'Not working right now'}</span>
            <span className={`chip chip--${chip.tone}`}>{chip.text}</span>
          </div>
        </section>
      )}
      {routines.length > 0 && (
        <section aria-label="Routines">
          <h3 className="panel-subtitle">
            Routines{' '}
            <button type="button" className="link-button" onClick={() => navigate('#/automations')}>
              Edit
            </button>
          </h3>
          <ul className="run-panel__routines">
            {routines.map((r) => (
              <li key={r.name}>
                <span aria-hidden="true">◷</span> {r.name} <span className="muted">{r.nextAt ? cron_in_words(r.cron) : 'Paused'}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section aria-label="So far">
        <h3 className="panel-subtitle">So far</h3>
        <ul className="chip-list">
          {chips.map((c) => (
            <li key={c} className="chip">
              {c}
            </li>
          ))}
        </ul>
      </section>
    </aside>
  );
}

function LaneRow({ lane }: { lane: Lane }) {
  const rate = throughput_text(lane.throughput);
  const busy = lane.state === 'working' || lane.state === 'thinking';
  return (
    <li className="run-panel__lane">
      <MemberAvatar name={lane.helper.name} skin={(lane.helper as { colour?: string }).colour} size={36} />
      <div className="run-panel__lane-body">
        <strong>
          {lane.helper.name} · {crew_role_label(lane.helper.role)}
        </strong>
        <span className="muted">
          {lane.summary ?? lane.doing}
          {rate ? ` · ${rate}` : ''}
        </span>
        {busy && <Meter value={lane.progress} label={`${lane.helper.name}’s progress`} />}
      </div>
      <span className="chip">{LANE_LABELS[lane.state]}</span>
    </li>
  );
}
