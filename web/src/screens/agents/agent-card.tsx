import { useMemo, useState } from 'react';
import type { Qualification } from '../../api/records/models';
import { ApprovalCard, RaiseBudgetForm, TaskBypassChip } from '../../conversation/cards';
import { build_thread } from '../../model/build-thread';
import { money } from '../../model/format';
import { model_label, ref_kind, role_label, type EndpointLike } from '../../model/model-refs';
import type { Approval, Step, SupervisorEvent, Task, TaskDetail } from '../../model/records';
import { elapsed_text } from '../../model/run/stages';
import { nested_steps } from '../../model/run/subagents';
import { current_stage_label } from './stages';
import { is_budget_paused, last_model, paused_word, SESSION_STATUS, session_status, type SessionStatus } from '../../model/task-states';
import type { ThreadBlock } from '../../model/thread-block';
import { CALL_STATUS_TONES, call_detail, call_status, tool_name, tool_target } from '../../model/tool-calls';
import { STEP_STATE_WORDS } from '../../model/work-texts';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Button, Dot, MemberAvatar, cx, type Tone } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

type ToolBlock = Extract<ThreadBlock, { kind: 'tool' }>;

export interface CardInput {
  task: Task;
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[];
  steps: readonly Step[];
  approvals: readonly Approval[];
  endpoints: readonly EndpointLike[];
  qualifications: readonly Qualification[];
  now: number;
}

const cut = (text: string, n: number) => (text.length > n ? `${text.slice(0, n - 1)}…` : text);
const upper_first = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** What a card says its task is doing. */
export function stage_text(status: SessionStatus, task: Task, steps: readonly Step[], pending: readonly Approval[]): string {
  if (status === 'running') return current_stage_label(task, steps) ?? 'Working';
  if (status === 'needs_you') return pending.some((a) => a.action === 'answer_question') ? 'Asked you' : 'Waiting for you';
  if (status === 'paused') return paused_word(task);
  return upper_first(SESSION_STATUS[status].label);
}

/** "turn {n}/{max}" and "ctx {p}%" from the task's step progress. */
export function card_metrics(events: readonly SupervisorEvent[], contextOf: (model: string) => number | null): string[] {
  let turn: number | null = null;
  let max: number | null = null;
  let input: number | null = null;
  let model: string | null = null;
  for (const e of events) {
    if (e.type !== 'step.progress') continue;
    const m = e.data.message;
    if (m.type === 'started') {
      max = m.maxTurns;
      model = m.model;
    } else if (m.type === 'usage') {
      turn = m.turn;
      input = m.inputTokens;
    } else if ('turn' in m && typeof m.turn === 'number') turn = Math.max(turn ?? 0, m.turn);
  }
  const out: string[] = [];
  if (turn !== null) out.push(`turn ${turn}${max ? `/${max}` : ''}`);
  const size = model ? contextOf(model) : null;
  if (input !== null && size) out.push(`ctx ${Math.round((input / size) * 100)}%`);
  return out;
}

/** A status dot; the neutral tone is a plain one. */
function StatusDot({ tone, label }: { tone: Tone; label: string }) {
  if (tone === 'neutral') return <span role="img" aria-label={label} className="v-dot agents__dot-plain" />;
  return <Dot tone={tone} label={label} />;
}

const tone_of_status = (status: SessionStatus, kind: string): string => (status === 'needs_you' ? 'warning' : status === 'queued' ? 'neutral' : kind);

export function AgentCard({ task, detail, events, steps, approvals, endpoints, qualifications, now }: CardInput) {
  const store = useVantrelStore();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const status = session_status(task);
  const pending = approvals.filter((a) => a.taskId === task.id && a.status === 'pending');
  // The task's model is its own steps', not its subagents'.
  const model = last_model(steps.filter((s) => !s.parentStepId));
  const kind = model ? ref_kind(model, endpoints) : 'other';
  const running = steps.filter((s) => s.state === 'running').at(-1);
  const role = running?.role ?? steps.at(-1)?.role ?? null;
  const meta = [
    role ? role_label(role) : null,
    task.repo || null,
    task.guestId ? `guest: ${task.guestId}` : model ? model_label(model) : null,
  ].filter(Boolean);
  const blocks = useMemo(() => (detail ? build_thread({ task, detail, events }) : []), [task, detail, events]);
  const tools = blocks.filter((b): b is ToolBlock => b.kind === 'tool').slice(-3);
  const contextOf = (ref: string) => qualifications.filter((q) => q.ref === ref && q.report).at(-1)?.report?.contextTokens ?? null;
  const first = steps[0] ? Date.parse(steps[0].startedAt) : null;
  const team = nested_steps([...steps]).filter((n) => n.step.parentStepId);
  const byId = new Map(steps.map((s) => [s.id, s]));

  const act = async (run: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await run();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const open = () => (window.location.hash = `#/tasks/${encodeURIComponent(task.id)}`);

  return (
    <article className={cx('acard-agent', `tone-${tone_of_status(status, kind)}`)} aria-label={task.title}>
      <header className="acard-agent__head">
        <MemberAvatar name={task.workerId ?? task.title} size={28} />
        <div className="acard-agent__titles">
          <h3 className="acard-agent__title">{task.title}</h3>
          <p className="acard-agent__meta">
            {meta.join(' · ')}
            <TaskBypassChip task={task} />
          </p>
        </div>
        <span className="acard-agent__stage">{stage_text(status, task, steps, pending)}</span>
      </header>
      {(status === 'running' || status === 'paused') && (
        <>
          <p className="acard-agent__sub">Last actions</p>
          {tools.length === 0 ? (
            <p className="acard-agent__muted">Starting…</p>
          ) : (
            <ul className="acard-agent__tools">
              {tools.map((b) => {
                const st = call_status(b, running !== undefined);
                const target = tool_target(b.call.args);
                return (
                  <li key={b.key}>
                    <StatusDot tone={CALL_STATUS_TONES[st]} label={st} />
                    <span className="acard-agent__tool">{tool_name(b.call.name)}</span>
                    {target && <span className="acard-agent__muted">{` (${target})`}</span>}
                    <span className="acard-agent__muted">{` ${call_detail(b, running !== undefined, now)}`}</span>
                  </li>
                );
              })}
            </ul>
          )}
          <p className="acard-agent__metrics">
            {[...card_metrics(events, contextOf), money(steps.reduce((sum, s) => sum + s.costUsd, 0)), first !== null ? elapsed_text(now - first) : null].filter(Boolean).join(' · ')}
          </p>
        </>
      )}
      {team.length > 0 && (
        <div className="acard-agent__team">
          <p className="acard-agent__sub">Team</p>
          <ul>
            {team.map(({ step, depth }) => {
              const parent = step.parentStepId ? byId.get(step.parentStepId) : undefined;
              const short = step.model ? model_label(step.model) : null;
              const tier = step.tier && short && !short.toLowerCase().includes(step.tier.toLowerCase()) ? ` (${step.tier})` : '';
              const tone: Tone = step.state === 'running' ? 'info' : step.state === 'succeeded' ? 'success' : step.state === 'failed' ? 'danger' : 'neutral';
              const parts = [
                parent?.kind === 'merge' ? 'Part' : 'Subagent',
                step.role ? role_label(step.role) : step.kind,
                short ? `${short}${tier}` : null,
                step.state,
                step.costUsd > 0 ? money(step.costUsd) : null,
              ].filter(Boolean);
              return (
                <li key={step.id} style={{ paddingLeft: 14 * Math.max(0, depth - 1) }}>
                  <StatusDot tone={tone} label={STEP_STATE_WORDS[step.state]} />
                  {parts.join(' · ')}
                </li>
              );
            })}
          </ul>
        </div>
      )}
      {status === 'needs_you' &&
        (pending.length > 0 ? (
          <div className="acard-agent__asks">
            {pending.map((a) => (
              <ApprovalCard key={a.id} approval={a} task={task} compact />
            ))}
          </div>
        ) : is_budget_paused(task) ? (
          <RaiseBudgetForm task={task} />
        ) : (
          <p className="acard-agent__muted">{task.stateReason ? cut(task.stateReason, 160) : 'Waiting for you.'}</p>
        ))}
      {status === 'queued' && (
        <p className="acard-agent__muted">
          {task.guestId ? 'Starts when you have been idle a while, or off-hours. Your work always goes first.' : 'Starts when a worker is free.'}
        </p>
      )}
      <footer className="acard-agent__actions">
        {/* Named with its task: a screen reader's list of buttons held 24 that all read "Open". */}
        <Button size="sm" aria-label={`Open ${task.title}`} onClick={open}>
          Open
        </Button>
        {(status === 'running' || status === 'paused') &&
          (task.pausedAt ? (
            <Button size="sm" disabled={busy} onClick={() => void act(() => store.resumeTask(task.id))}>
              Resume
            </Button>
          ) : (
            <Button size="sm" disabled={busy} onClick={() => void act(() => store.pauseTask(task.id))}>
              Pause
            </Button>
          ))}
        {(status === 'running' || status === 'queued') && (
          <Button size="sm" variant="danger" disabled={busy} onClick={() => void act(() => store.stopTask(task.id))}>
            Stop
          </Button>
        )}
      </footer>
      <ErrorLine error={error} className="acard-agent__error" />
    </article>
  );
}
