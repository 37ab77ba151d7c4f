import { useEffect, useId, useMemo, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import type { CrewHelpers, HelperProposal } from '../../api/records/crew';
import type { CrewRoster } from '../../model/crew/identities';
import { board_chips, crew_board, lane_controls, latest_helper_proposal, LANE_MARKS, type Lane } from '../../model/crew/progress';
import { duration, money } from '../../model/format';
import { throughput_text } from '../../model/run/throughput';
import type { Body } from '../../api';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useCrewPlan } from '../../store/screen-hooks';
import { Badge, Button, MemberAvatar, Meter, UserText } from '../../ui';
import { publish_crew_feed, type CrewFeedMember } from './crew-feed';
import { lead_face, useCrewRoster } from './crew-lead';
import type { CrewBoardProps, CrewFace, CrewLead } from './crew-seams';
import { helper_role, is_current_model, LANE_TONES, plural } from './crew-texts';
import './crew.css';
import { ErrorLine } from '../../ui/error-line';

type HelperModel = CrewHelpers['models'][number];

// The board is drawn while the helpers work and their merge is checked and reviewed.
const BOARD_PHASES = new Set(['helpers', 'checks', 'review', 'paused']);
type LaneHelper = Lane['helper'] & { title?: string; task?: string; local?: boolean };

/** The helpers' lanes while the crew works, refreshed every second. */
export function CrewBoard({ board: given, task, lead, events, onPause, onStop, plan: givenPlan, detail: givenDetail }: CrewBoardProps) {
  const store = useVantrelStore();
  const held = useCrewPlan(givenPlan === undefined ? task : null);
  const plan = givenPlan === undefined ? held : givenPlan;
  const stored = useStoreSelector((s) => s.details[task.id]);
  const detail = givenDetail === undefined ? stored : givenDetail;
  const now = useNow(given ? null : 1000);
  const board = useMemo(
    () => given ?? (plan && plan.helpers.length >= 2 ? crew_board({ plan, task, detail, events, now }) : null),
    [given, plan, task, detail, events, now],
  );
  const roster = useCrewRoster(plan, task);
  const face = lead_face(lead, plan);
  const helpersPhase = board?.phase === 'helpers';
  const [models, setModels] = useState<readonly HelperModel[]>([]);

  // The models a helper may move to, read once while the helpers work.
  useEffect(() => {
    if (!helpersPhase) return;
    let current = true;
    store.api.crewHelpers(task.id).then(
      (reply) => current && setModels(reply.models),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [helpersPhase, task.id, store]);

  useEffect(() => {
    if (!board || !BOARD_PHASES.has(board.phase)) {
      publish_crew_feed(null);
      return;
    }
    publish_crew_feed(feed_of(task.id, face, board.lanes, roster, board.asking > 0, board.phase));
  }, [board, task.id, face, roster]);
  useEffect(() => () => publish_crew_feed(null), []);

  if (!board || board.lanes.length === 0 || !BOARD_PHASES.has(board.phase)) return null;
  const pause = onPause ?? (() => void store.pauseTask(task.id).catch(() => {}));
  const stop = onStop ?? (() => void store.stopTask(task.id).catch(() => {}));
  const proposal = latest_helper_proposal(events, task.id)?.proposal ?? null;

  return (
    <section className="crew-board" aria-label="Crew board" data-vantrel-perch="crew-board">
      <div className="crew-board__head">
        <h3 className="crew-board__title">Crew</h3>
        <div className="crew-chips">
          {board_chips(board).map((c) => (
            <Badge key={c} tone="neutral">
              {c}
            </Badge>
          ))}
        </div>
        {helpersPhase && (
          <div className="crew-board__all">
            <Button size="sm" onClick={pause}>
              Pause all
            </Button>
            <Button size="sm" variant="danger" onClick={stop}>
              Stop all
            </Button>
          </div>
        )}
      </div>
      <ul className="crew-board__lanes">
        {board.lanes.map((lane) => (
          <li key={lane.helper.id}>
            <CrewLane lane={lane} taskId={task.id} roster={roster} models={models} />
          </li>
        ))}
      </ul>
      {helpersPhase && <AddHelper taskId={task.id} lead={face} proposal={proposal} />}
      <div className="crew-board__then">
        <p className="crew-board__then-title">{`Then: ${face.name} merges`}</p>
        <p className="crew-muted">Merge the changes, run the checks, review, your OK.</p>
      </div>
    </section>
  );
}

function feed_of(taskId: string, lead: CrewFace, lanes: readonly Lane[], roster: CrewRoster, asking: boolean, phase: string) {
  const member = (key: string, name: string, colour: string | null | undefined, look: string | null | undefined, petState: string, mood: string, subagents: number): CrewFeedMember => ({
    key,
    name,
    colour: colour ?? null,
    look: look ?? 'none',
    petState,
    mood,
    subagents,
    perch: key === 'lead' ? 'crew-board' : `lane:${taskId}:${key}`,
    rowPerch: `crew-row:${taskId}:${key}`,
    avatarPerch: `crew-avatar:${taskId}:${key}`,
  });
  const working = phase === 'helpers' || phase === 'planning' || phase === 'checks' || phase === 'review';
  return {
    taskId,
    lead: { ...member('lead', lead.name, lead.colour, lead.look, asking ? 'waiting for you' : working ? 'working' : phase, asking ? 'asking' : working ? 'working' : 'sleeping', 0), asking, working },
    lanes: lanes.map((l) => {
      const face = roster.helpers.find((h) => h.id === l.helper.id);
      return member(l.helper.id, l.helper.name, face?.colour, face?.look, LANE_MARKS[l.state]?.text ?? l.state, l.mood, l.subagents.length);
    }),
  };
}

export interface CrewLaneProps {
  lane: Lane;
  taskId: string;
  roster: CrewRoster;
  models: readonly HelperModel[];
}

/** One helper at work: what it does, how far it is, and its controls. */
export function CrewLane({ lane, taskId, roster, models }: CrewLaneProps) {
  const helper = lane.helper as LaneHelper;
  const face = roster.helpers.find((h) => h.id === helper.id);
  const name = helper.name;
  const tone = LANE_TONES[lane.state];
  const rate = throughput_text(lane.throughput);
  // A helper moved to another model is local when that model is; the plan's word holds until the models are known.
  const local = models.find((m) => is_current_model(m.ref, lane.model))?.local ?? helper.local;
  const meta = [
    rate,
    lane.model ? `${lane.model}${local ? ' · local' : ''}` : null,
    plural(lane.files, 'file', 'files'),
    lane.elapsedMs !== null ? duration(lane.elapsedMs) : null,
    money(lane.costUsd),
  ].filter((x): x is string => x !== null);
  return (
    <article className={`crew-lane crew-lane--${lane.state}`} aria-label={name} data-vantrel-perch={`lane:${taskId}:${helper.id}`} data-state={lane.state}>
      <div className="crew-lane__head" data-vantrel-perch={`crew-row:${taskId}:${helper.id}`}>
        <span className="crew-lane__face" data-vantrel-perch={`crew-avatar:${taskId}:${helper.id}`}>
          <MemberAvatar name={name} skin={face?.colour} size={32} />
        </span>
        <div className="crew-lane__who">
          <p className="crew-lane__name">{name}</p>
          <p className="crew-lane__role">{`${helper_role(helper.role)} · ${helper.title ?? ''}`}</p>
        </div>
        <LaneControls lane={lane} taskId={taskId} models={models} />
      </div>
      <p className={`crew-lane__doing crew-tone--${tone}`}>{lane.doing}</p>
      {helper.task && <p className="crew-lane__task">{helper.task}</p>}
      {lane.live && <p className="crew-lane__live">{lane.live}</p>}
      {lane.thinking && lane.state !== 'done' && <p className="crew-lane__thinking">{`Thinking: ${lane.thinking}`}</p>}
      {lane.summary && <p className="crew-lane__summary">{lane.summary}</p>}
      {lane.state !== 'planned' && lane.state !== 'waiting' && <Meter value={lane.progress} label={`${name}'s progress`} />}
      <p className="crew-lane__meta">{meta.join(' · ')}</p>
    </article>
  );
}

export interface LaneControlsProps {
  lane: Pick<Lane, 'state' | 'model'> & { helper: Pick<Lane['helper'], 'id' | 'name'> };
  taskId: string;
  models: readonly HelperModel[];
}

type HelperBody = Body<'crewHelperAction'>;

/** A lane's "⋯" menu: what the helper may be told by its state. */
export function LaneControls({ lane, taskId, models }: LaneControlsProps) {
  const store = useVantrelStore();
  const allowed = lane_controls(lane);
  const name = lane.helper.name;
  const [open, setOpen] = useState(false);
  const [telling, setTelling] = useState(false);
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const menuId = useId();

  const close = (focus = true) => {
    setOpen(false);
    setTelling(false);
    setText('');
    if (focus) button.current?.focus();
  };
  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const outside = (e: PointerEvent) => {
      if (!menu.current?.contains(e.target as Node) && !button.current?.contains(e.target as Node)) close(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);

  if (!Object.values(allowed).some(Boolean)) return null;

  const act = async (body: HelperBody) => {
    setBusy(true);
    setError(null);
    try {
      await store.api.crewHelperAction(taskId, lane.helper.id, body);
      close();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const send = (e: FormEvent) => {
    e.preventDefault();
    if (text.trim() !== '') void act({ action: 'steer', text: text.trim() });
  };
  const keys = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      close();
      return;
    }
    const step = e.key === 'ArrowDown' ? 1 : e.key === 'ArrowUp' ? -1 : 0;
    if (step === 0 || (e.target as HTMLElement).tagName === 'INPUT') return;
    e.preventDefault();
    const items = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    items[(at + step + items.length) % items.length]?.focus();
  };
  const others = allowed.move ? models.filter((m) => !is_current_model(m.ref, lane.model)) : [];

  return (
    <div className="crew-controls">
      <button
        ref={button}
        type="button"
        className="v-btn v-btn--ghost v-btn--sm"
        aria-label={`${name}'s controls`}
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => (open ? close() : setOpen(true))}
      >
        ⋯
      </button>
      {open && (
        <div ref={menu} id={menuId} className="crew-menu" role="menu" aria-label={`What ${name} does`} onKeyDown={keys}>
          <p className="crew-menu__title" aria-hidden="true">{`What ${name} does`}</p>
          {allowed.pause && (
            <button type="button" role="menuitem" className="crew-menu__item" disabled={busy} onClick={() => void act({ action: 'pause' })}>
              {`Pause ${name}`}
            </button>
          )}
          {allowed.resume && (
            <button type="button" role="menuitem" className="crew-menu__item" disabled={busy} onClick={() => void act({ action: 'resume' })}>
              {`Resume ${name}`}
            </button>
          )}
          {allowed.steer && (
            <button type="button" role="menuitem" className="crew-menu__item" aria-expanded={telling} disabled={busy} onClick={() => setTelling(!telling)}>
              {`Tell ${name}…`}
            </button>
          )}
          {telling && (
            <form className="crew-inline-form" onSubmit={send}>
              <input
                className="crew-input"
                aria-label={`For ${name} alone, after its current step`}
                placeholder={`For ${name} alone, after its current step`}
                value={text}
                autoFocus
                onChange={(e) => setText(e.target.value)}
              />
              <Button type="submit" size="sm" disabled={busy || text.trim() === ''}>
                Send
              </Button>
            </form>
          )}
          {others.map((m) => (
            <button key={m.ref} type="button" role="menuitem" className="crew-menu__item" disabled={busy} onClick={() => void act({ action: 'model', model: m.ref })}>
              {`Start now on ${m.label}`}
            </button>
          ))}
          {allowed.stop && (
            <button type="button" role="menuitem" className="crew-menu__item crew-menu__item--danger" disabled={busy} onClick={() => void act({ action: 'stop' })}>
              {`Stop ${name}`}
            </button>
          )}
          <ErrorLine error={error} className="crew-error" />
        </div>
      )}
    </div>
  );
}

export interface AddHelperProps {
  taskId: string;
  lead: CrewLead;
  /** the lead's newest proposal from the task's events */
  proposal: HelperProposal | null;
}

/** "+ Add helper": the user asks, the lead writes the brief, the user adds it or not. */
export function AddHelper({ taskId, lead, proposal: fromEvents }: AddHelperProps) {
  const store = useVantrelStore();
  const name = typeof lead === 'string' ? lead : lead.name;
  const [open, setOpen] = useState(false);
  const [ask, setAsk] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // A reply's proposal holds until the events bring a newer one.
  const basis = JSON.stringify(fromEvents);
  const [reply, setReply] = useState<{ proposal: HelperProposal | null; basis: string } | null>(null);
  const proposal = reply && reply.basis === basis ? reply.proposal : fromEvents;
  const boxId = useId();
  const addButton = useRef<HTMLButtonElement>(null);
  const [refocus, setRefocus] = useState(false);
  useEffect(() => {
    if (!open && refocus && !busy) {
      addButton.current?.focus();
      setRefocus(false);
    }
  }, [open, refocus, busy]);
  const closeBox = () => {
    setOpen(false);
    setRefocus(true);
  };

  const call = async (body: Body<'addCrewHelper'>, then?: () => void) => {
    setBusy(true);
    setError(null);
    try {
      const r = await store.api.addCrewHelper(taskId, body);
      setReply({ proposal: r.proposal, basis });
      then?.();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const propose = (e: FormEvent) => {
    e.preventDefault();
    if (ask.trim() === '') return;
    void call({ action: 'propose', ask: ask.trim() }, () => {
      setAsk('');
      closeBox();
    });
  };

  return (
    <div className="crew-add">
      {!open && (
        <button ref={addButton} type="button" className="v-btn v-btn--ghost v-btn--sm" aria-expanded={false} onClick={() => setOpen(true)}>
          + Add helper
        </button>
      )}
      {open && (
        <form id={boxId} className="crew-inline-form" onSubmit={propose}>
          <input
            className="crew-input"
            aria-label="What the new helper does"
            placeholder={`What should the new helper do? ${name} writes the brief.`}
            value={ask}
            autoFocus
            onChange={(e) => setAsk(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') closeBox();
            }}
          />
          <Button type="submit" size="sm" disabled={busy || ask.trim() === ''}>
            {`Ask ${name}`}
          </Button>
        </form>
      )}
      {proposal && (
        <div className="crew-brief" role="group" aria-label={`${name}'s brief for ${proposal.name}`}>
          <p className="crew-brief__title">{`${name}'s brief for ${proposal.name}`}</p>
          <div className="crew-brief__who">
            <MemberAvatar name={proposal.name} skin={proposal.colour} size={28} />
            <strong>
              <UserText text={proposal.name} />
            </strong>
            <Badge tone="neutral">{helper_role(proposal.role)}</Badge>
            <Badge tone="neutral">{proposal.difficulty}</Badge>
          </div>
          <p className="crew-brief__job">{proposal.title}</p>
          {proposal.files.length > 0 && <p className="crew-muted">{`Files: ${proposal.files.join(', ')}`}</p>}
          <p className="crew-brief__task">{proposal.task}</p>
          <div className="crew-plan__buttons">
            <Button size="sm" variant="primary" disabled={busy} onClick={() => void call({ action: 'confirm' })}>
              {`Add ${proposal.name}`}
            </Button>
            <Button size="sm" variant="ghost" disabled={busy} onClick={() => void call({ action: 'dismiss' })}>
              Not now
            </Button>
          </div>
        </div>
      )}
      <ErrorLine error={error} className="crew-error" />
    </div>
  );
}
