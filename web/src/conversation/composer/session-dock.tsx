import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';

import type { FollowUp } from '../../api/records/approval';
import { mode_label } from '../../model/modes';
import type { TaskMode } from '../../model/records';
import type { Step, Task } from '../../model/records';
import { is_paused, is_queued, is_running, last_model, paused_word, task_state_info } from '../../model/task-states';
import { steer_reply_text } from '../../model/work-texts';
import { tool_target } from '../../model/tool-calls';
import { useChatLayout } from '../renderers/appearance';
import { useThreadSlots } from '../thread/slots';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Button, Dot, Icon } from '../../ui';
import { classify_input } from '../input/classify';
import { KEY_ACTION_EVENT } from '../input/key-actions';
import { parse_slash_command } from '../input/parse-command';
import { run_slash_command } from '../input/run-command';
import { Popup } from './chips';
import { alt_label } from './keys';
import { ModeMenu } from './mode-menu';
import { useBoxText, useCarriedText, useFitRows, useFocusHandover, type TextCarry } from './use-prompt-box';
import './composer.css';
import { ErrorLine } from '../../ui/error-line';

export type Delivery = 'now' | 'after' | 'interrupt';
export type Mood = 'working' | 'paused';

/** Commands a working session answers at once, without steering the agent. */
const DOCK_COMMANDS = new Set(['goal', 'context', 'cost', 'model', 'fast', 'recap', 'cd', 'add-dir', 'diff', 'push']);

const DefaultMascot = ({ mood }: { mood: Mood }) => <Dot tone={mood === 'working' ? 'info' : 'accent'} />;
const default_mascot = (mood: Mood) => <DefaultMascot mood={mood} />;

export interface SessionDockProps {
  task: Task;
  steps?: readonly Step[];
  events?: readonly { type: string; data?: unknown }[];
  mode?: TaskMode;
  onCycleMode?: () => void;
  onSetMode?: (mode: TaskMode) => void;
  allowAutonomous?: boolean;
  inputRef?: RefObject<HTMLTextAreaElement | null>;
  /** the pet that stands in the status line; a dot until one is given */
  mascot?: (mood: Mood) => ReactNode;
  bypassDisabled?: string | null;
  /** who reads a message, in the chat layout's delivery hints */
  agentName?: string;
  /** the session's text between this box and its composer */
  carry?: TextCarry;
}

/** " after {tool}({target})": the last tool call of the steps still running, for a paused task. */
export function paused_after(steps: readonly Pick<Step, 'id' | 'state'>[], events: SessionDockProps['events']): string {
  const running = new Set(steps.filter((s) => s.state === 'running').map((s) => s.id));
  for (let i = (events?.length ?? 0) - 1; i >= 0; i--) {
    const e = events![i]!;
    if (e.type !== 'step.progress') continue;
    const data = e.data as { stepId?: string; message?: { type?: string; name?: string; args?: string } } | undefined;
    const m = data?.message;
    if (m?.type !== 'tool_call' || !data?.stepId || !running.has(data.stepId) || typeof m.name !== 'string') continue;
    const target = tool_target(typeof m.args === 'string' ? m.args : '');
    return target ? ` after ${m.name}(${target})` : ` after ${m.name}`;
  }
  return '';
}

const CHAT_DELIVERIES: readonly { value: Delivery; label: string; hint: (name: string) => string }[] = [
  { value: 'now', label: 'Wait', hint: (name) => `${name} reads it at its next step` },
  { value: 'after', label: 'Queue', hint: (name) => `Sent when ${name} finishes this turn` },
  { value: 'interrupt', label: 'Now', hint: (name) => `Stops the current step; ${name} reads it right away` },
];

function queued_follow_ups(stored: readonly FollowUp[] | undefined, events: SessionDockProps['events']): readonly FollowUp[] {
  if (stored) return stored;
  for (let i = (events?.length ?? 0) - 1; i >= 0; i--) {
    const e = events![i]!;
    if (e.type === 'task.follow_ups') return ((e.data as { followUps?: FollowUp[] } | undefined)?.followUps ?? []) as FollowUp[];
  }
  return [];
}

export function SessionDock({
  task,
  steps = [],
  events,
  mode = 'auto_edit',
  onCycleMode,
  onSetMode,
  allowAutonomous = false,
  inputRef,
  mascot: given,
  bypassDisabled = null,
  agentName = 'the agent',
  carry,
}: SessionDockProps) {
  const chatLayout = useChatLayout();
  const slot = useThreadSlots().mascot;
  const mascot = given ?? slot?.draw ?? default_mascot;
  const working = slot && !given ? `${slot.verb(task.turn ?? 1)}…` : 'Working…';
  const [chosen, setChosen] = useState<Delivery>('now');
  // The classic layout always sends "now"; the chat layout sends what its radio group says.
  const delivery: Delivery = chatLayout ? chosen : 'now';
  const store = useVantrelStore();
  const stored = useStoreSelector((s) => s.followUps[task.id]);
  const followUps = useMemo(() => queued_follow_ups(stored, events), [stored, events]);
  const ownRef = useRef<HTMLTextAreaElement | null>(null);
  const boxRef = inputRef ?? ownRef;
  useFocusHandover(boxRef);
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pop, setPop] = useState<'mode' | 'model' | 'send' | null>(null);
  const running = is_running(task) && !is_paused(task);
  const paused = is_paused(task);
  const sessionId = task.sessionId ?? task.id;

  const steer_or_run = useCallback(
    async (delivery: Delivery, raw: string) => {
      const text = raw.trim();
      if (text === '' || busy) return;
      setBusy(true);
      setError(null);
      try {
        const input = classify_input(text);
        const parsed = input.kind === 'slash' && DOCK_COMMANDS.has(input.name) ? parse_slash_command(input.name, input.args) : null;
        if (parsed) {
          const r = await run_slash_command(parsed, { store, session: task, repo: task.repo, mode });
          setNote(r.kind === 'note' ? r.text : r.kind === 'panel' ? [r.title, ...r.lines].join(' · ') : 'Done');
          setValue('');
          return;
        }
        let interrupted = false;
        if (delivery === 'interrupt' && running) {
          await store.stopTask(task.id);
          interrupted = true;
        }
        const reply = await store.steer(task.id, text, delivery === 'after' ? { when: 'after' } : {});
        if ((paused || interrupted) && delivery !== 'after') await store.resumeTask(task.id);
        setNote(steer_reply_text(reply));
        setValue('');
      } catch (e) {
        setError(error_message(e));
      } finally {
        setBusy(false);
      }
    },
    [busy, store, task, mode, running, paused],
  );

  const stop = useCallback(() => {
    store.stopTask(task.id).catch((e: unknown) => setError(error_message(e)));
  }, [store, task.id]);

  // Escape anywhere stops a running task, when nothing else has the focus or took the key.
  useEffect(() => {
    if (!running) return;
    const key = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const active = document.activeElement;
      if (active && active !== document.body) return;
      e.preventDefault();
      stop();
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [running, stop]);

  const steerRef = useRef(steer_or_run);
  steerRef.current = steer_or_run;
  useEffect(() => {
    const acted = (event: Event) => {
      const action = (event as CustomEvent<unknown>).detail;
      if (action === 'chat:fastMode') void steerRef.current('now', '/fast');
      else if (typeof action === 'string' && action.startsWith('command:')) void steerRef.current('now', `/${action.slice(8)}`);
    };
    window.addEventListener(KEY_ACTION_EVENT, acted);
    return () => window.removeEventListener(KEY_ACTION_EVENT, acted);
  }, []);

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    const composing = e.nativeEvent.isComposing || e.keyCode === 229;
    if (e.key === 'Enter' && !e.shiftKey && !composing) {
      e.preventDefault();
      void steer_or_run(e.altKey ? 'after' : delivery, value);
    } else if (e.key === 'Escape' && running && !composing) {
      // as the status line's hint says; the box keeps the focus and what is typed in it
      e.preventDefault();
      stop();
    }
  };

  // The status line (and the pet in it) does not change as the user types.
  const status = useMemo(() => {
    const info = task_state_info(task.state, task.kind === 'general');
    if (running) {
      return (
        <>
          <Fragment key={events?.length ?? 0}>{mascot('working')}</Fragment> <span>{working}</span>
          <Button size="sm" variant="ghost" onClick={stop}>esc to stop</Button>
        </>
      );
    }
    if (paused) {
      return (
        <>
          {mascot('paused')} <span>{`${paused_word(task)}${paused_after(steps, events)} · by you · its work is kept`}</span>
        </>
      );
    }
    return (
      <>
        <Dot tone={info.tone === 'neutral' ? 'accent' : info.tone} />{' '}
        <span>{is_queued(task) ? 'Queued: starts when a worker is free' : `Waiting for you: ${info.label}`}</span>
      </>
    );
  }, [task, steps, events, running, paused, mascot, working, stop]);

  const placeholder = paused
    ? 'Say what to do differently, or resume…'
    : running
      ? `Tell it something: it reads it at its next step · ${alt_label()}Enter waits for the end`
      : `Message the agent… ${alt_label()}Enter queues for after`;
  const rows = useFitRows(boxRef, value, placeholder, 1);
  useBoxText(boxRef, value);
  useCarriedText(boxRef, carry, setValue, busy);
  const model = last_model(steps as Step[]);
  const blank = value.trim() === '';
  let round: ReactNode;
  // Each meaning of the round button is its own element (keyed), so a focus on Resume does not stay
  // on the Stop this agent drawn in its place: resuming hands the keyboard to the box.
  const resume = () => {
    boxRef.current?.focus();
    store.resumeTask(task.id).catch((e: unknown) => setError(error_message(e)));
  };
  if (paused) {
    round = blank ? (
      <Button key="resume" size="sm" variant="primary" disabled={busy} onClick={resume}>
        Resume
      </Button>
    ) : (
      <Button key="resume-note" size="sm" variant="primary" disabled={busy} onClick={() => void steer_or_run('now', value)}>Resume with note</Button>
    );
  } else if (running && blank) {
    round = <Button key="stop" size="sm" variant="danger" onClick={stop}>Stop this agent</Button>;
  } else {
    round = (
      <Button key="send" size="sm" variant="primary" disabled={busy || blank} onClick={() => void steer_or_run(delivery, value)}>
        Send
      </Button>
    );
  }

  return (
    <section className="composer session-dock" aria-label="Message the agent" data-vantrel-perch="prompt">
      <div className="session-dock__status" role="status">{status}</div>
      {followUps.length > 0 && (
        <ul className="session-dock__queued" aria-label="Queued follow-ups">
          {followUps.map((f) => (
            <li key={f.id}>
              <span className="composer__muted">Queued</span> <span>{f.text}</span>
              <Button size="sm" variant="ghost" aria-label={`Cancel queued follow-up: ${f.text}`}
                onClick={() => store.cancelFollowUp(task.id, f.id).catch((e: unknown) => setError(error_message(e)))}>
                ×
              </Button>
            </li>
          ))}
        </ul>
      )}
      {chatLayout && (
        <div className="session-dock__delivery">
          <div role="radiogroup" aria-label="When it reads it" className="session-dock__choices">
            {CHAT_DELIVERIES.map((d) => (
              <label key={d.value} className="session-dock__choice">
                <input type="radio" name={`delivery-${task.id}`} value={d.value} checked={chosen === d.value} onChange={() => setChosen(d.value)} />
                {d.label}
              </label>
            ))}
          </div>
          <span className="composer__muted">{CHAT_DELIVERIES.find((d) => d.value === chosen)!.hint(agentName)}</span>
          {model && <span className="composer__muted" title={model}>{model.includes(':') ? model.slice(model.indexOf(':') + 1) : model}</span>}
        </div>
      )}
      <div className="composer__box">
        <textarea
          ref={boxRef}
          className="composer__input"
          data-vantrel-prompt=""
          aria-label={`Message the agent working on ${task.title}`}
          placeholder={placeholder}
          rows={rows}
          onChange={(e) => {
            setValue(e.target.value);
            if (error === null) setNote(null);
          }}
          onKeyDown={onKeyDown}
        />
        <div className="composer__tools">
          <Popup label="Mode" value={mode_label(mode)} icon={<Icon name="mode" />} open={pop === 'mode'} onOpen={() => setPop('mode')} onClose={() => setPop(null)}>
            <ModeMenu mode={mode} onCycle={onCycleMode} onSet={(m) => onSetMode?.(m)} allowAutonomous={allowAutonomous} sessionId={sessionId} bypassDisabled={bypassDisabled} />
          </Popup>
          <Popup label="Model" icon={<Icon name="route" />} open={pop === 'model'} onOpen={() => setPop('model')} onClose={() => setPop(null)}>
            <span title={model ?? undefined}>{model ? (model.includes(':') ? model.slice(model.indexOf(':') + 1) : model) : 'No step has run yet'}</span>
          </Popup>
          <Popup label="Send options" icon={<Icon name="dots" />} open={pop === 'send'} onOpen={() => setPop('send')} onClose={() => setPop(null)}>
            <Button size="sm" variant="ghost" disabled={busy || blank} onClick={() => { setPop(null); void steer_or_run('now', value); }}>
              Steer now: it reads it at its next step
            </Button>
            <Button size="sm" variant="ghost" disabled={busy || blank} onClick={() => { setPop(null); void steer_or_run('after', value); }}>
              Queue for after the current work
            </Button>
            <p className="composer__muted">@ files, / commands, ! shell</p>
          </Popup>
          <span className="composer__spacer" />
          {round}
        </div>
      </div>
      <ErrorLine error={error} className="composer__error" />
      {note && <p className="composer__note" role="status">{note}</p>}
    </section>
  );
}
