import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { estimate_text, lineup_text, minutes_text, one_agent_text } from '../../model/crew/progress';
import { money } from '../../model/format';
import { PENDING_CARD, useHandOnFocus } from '../../conversation/cards';
import { useChatLayout } from '../../conversation/renderers/appearance';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Badge, Button, MemberAvatar } from '../../ui';
import { lead_face, useCrewRoster } from './crew-lead';
import type { CrewPlanProps } from './crew-seams';
import { change_placeholder, helper_role, step_text, without_stop } from './crew-texts';
import './crew.css';
import { ErrorLine } from '../../ui/error-line';

/** The lead's plan: who does what, and while it waits, the user's go. */
export function CrewPlan(props: CrewPlanProps) {
  // Drawn afresh when the plan changes again or starts or stops waiting.
  return <PlanBody key={`${props.plan.changes.length}:${props.waiting}`} {...props} />;
}

function PlanBody({ plan, task, lead, waiting, onSolo }: CrewPlanProps) {
  const chat = useChatLayout();
  const store = useVantrelStore();
  const face = lead_face(lead, plan);
  const crew = useCrewRoster(plan, task);
  const [open, setOpen] = useState(waiting);
  const [changing, setChanging] = useState(false);
  const [change, setChange] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const bodyId = useId();
  const changeButton = useRef<HTMLButtonElement>(null);
  // While the plan waits it is the session's card waiting for the user: the jump key reaches its
  // "Start the crew", and once it is decided the focus goes on as from any card.
  const go = useRef<HTMLDivElement>(null);
  useHandOnFocus(go);
  // Focus goes back to "Change the plan" once the box is gone and the button is enabled again.
  const [refocus, setRefocus] = useState(false);
  const closeChange = () => {
    setChanging(false);
    setRefocus(true);
  };
  useEffect(() => {
    if (!refocus || changing || busy) return;
    changeButton.current?.focus();
    setRefocus(false);
  }, [refocus, changing, busy]);
  const many = plan.helpers.length > 1;
  const shown = open || waiting;

  const call = async (body: Parameters<typeof store.crewTask>[1], then?: () => void) => {
    // The buttons are disabled while the call runs; the focus waits on the plan's go rather than fall to the page.
    if (go.current?.contains(document.activeElement)) go.current.focus();
    setBusy(true);
    setError(null);
    try {
      await store.crewTask(task.id, body);
      then?.();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const ask = (e: FormEvent) => {
    e.preventDefault();
    const message = change.trim();
    if (message === '') return;
    void call({ action: 'change', message }, () => {
      setChange('');
      closeChange();
    });
  };

  const note = (() => {
    if (waiting) return null;
    if (task.crew?.status === 'planning' && (task.crew.changes?.length ?? 0) > 0) return `${face.name} is planning again with your change…`;
    if (task.crew?.startedBy === 'auto') return `Started on its own: ${without_stop(plan.autoStart.why)}.`;
    if (task.crew?.startedBy === 'user') return 'You started the crew.';
    return null;
  })();
  const faceOf = (id: string) => crew.helpers.find((h) => h.id === id);
  const last = plan.helpers.at(-1)?.name;

  return (
    <section className={`crew-plan${chat ? ' crew-plan--chat' : ''}`} aria-label={`${face.name}'s plan`} data-vantrel-perch="crew-plan">
      {chat && (
        <div className="crew-plan__from">
          <MemberAvatar name={face.name} skin={face.colour} size={28} />
          <span>{`${face.name} · lead`}</span>
        </div>
      )}
      <div className="crew-plan__head">
        <h3 className="crew-plan__goal">{`Plan: ${plan.goal}`}</h3>
        <Badge tone="neutral">{lineup_text(plan)}</Badge>
        <Badge tone="neutral">{minutes_text(plan.estMinutes)}</Badge>
        {!waiting && (
          <Button size="sm" variant="ghost" aria-expanded={open} aria-controls={bodyId} onClick={() => setOpen(!open)}>
            {open ? 'Hide' : 'Show'}
          </Button>
        )}
      </div>
      {!many && <p className="crew-plan__one">{one_agent_text(plan.oneAgentWhy)}</p>}
      {chat && many && !shown && (
        <div className="crew-plan__who">
          <p className="crew-plan__label">Who does what</p>
          <ul className="crew-plan__checklist">
            {plan.helpers.map((h) => (
              <li key={h.id}>
                <span aria-hidden="true">✓</span> <strong>{h.name}</strong> <span aria-hidden="true">→</span> {h.title}
                {h.files[0] && <span className="crew-muted">{` · ${h.files[0]}`}</span>}
              </li>
            ))}
            <li>
              <span aria-hidden="true">✓</span> <strong>Then me</strong> <span aria-hidden="true">→</span> merge, run the checks, review
            </li>
          </ul>
        </div>
      )}
      {note && <p className="crew-plan__note">{note}</p>}
      {plan.said.length > 0 && <p className="crew-plan__said">{`${face.name}: ${plan.said.join(' ')}`}</p>}
      {shown && (
        <div id={bodyId} className="crew-plan__body">
          {many && (
            <p className="crew-muted">
              Each helper works in its own sandbox from the same start. I merge their changes, run the repo’s checks, and the result is reviewed before it comes to you.
            </p>
          )}
          <ul className="crew-plan__helpers">
            {plan.helpers.map((h) => {
              const f = faceOf(h.id);
              return (
                <li key={h.id} className="crew-card">
                  <MemberAvatar name={h.name} skin={f?.colour ?? h.colour} size={32} />
                  <div className="crew-card__text">
                    <p className="crew-card__name">{h.name}</p>
                    <p className="crew-card__role">{`${helper_role(h.role)} · ${h.title}`}</p>
                    <p className="crew-card__task">{h.task}</p>
                    {h.files.length > 0 && <p className="crew-card__files">{h.files.slice(0, 3).join(', ')}</p>}
                    <div className="crew-chips">
                      <Badge tone={h.local ? 'success' : 'accent'}>
                        {h.modelLabel ? `${h.modelLabel} · ${h.local ? 'local' : 'frontier'}` : 'chosen when it starts'}
                      </Badge>
                      <Badge tone="neutral">{h.difficulty}</Badge>
                      <Badge tone="neutral">{estimate_text(h.costUsd)}</Badge>
                    </div>
                  </div>
                </li>
              );
            })}
          </ul>
          {plan.steps.length > 0 && (
            <ol className="crew-plan__steps">
              {plan.steps.map((s, i) => (
                <li key={i}>{step_text(s)}</li>
              ))}
            </ol>
          )}
        </div>
      )}
      {waiting && (
        <div ref={go} className="crew-plan__go" tabIndex={-1}>
          <div className="crew-plan__buttons">
            <Button variant="primary" disabled={busy} onClick={() => void call({ action: 'start' })} {...PENDING_CARD}>
              Start the crew
            </Button>
            <button ref={changeButton} type="button" className="v-btn v-btn--secondary" disabled={busy} aria-expanded={changing} onClick={() => setChanging(!changing)}>
              Change the plan
            </button>
            <Button variant="ghost" disabled={busy} onClick={() => void call({ action: 'solo' }, onSolo)}>
              Do it as one agent
            </Button>
          </div>
          {changing && (
            <form className="crew-inline-form" onSubmit={ask}>
              <input
                className="crew-input"
                aria-label="What should change in the plan"
                placeholder={change_placeholder(last)}
                value={change}
                autoFocus
                onChange={(e) => setChange(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Escape') closeChange();
                }}
              />
              <Button type="submit" size="sm" disabled={busy || change.trim() === ''}>
                {`Ask ${face.name}`}
              </Button>
            </form>
          )}
          <p className="crew-plan__budget">
            {plan.budgetUsd !== null && `Budget for this run: ${money(plan.budgetUsd)} · `}
            {`est. ${money(plan.estCostUsd)}`}
            {plan.reviewCostUsd > 0 && ` (${plan.reviewer || 'Claude'} review)`}
          </p>
          <p className="crew-plan__why">{`Waiting for your go: ${without_stop(plan.autoStart.why)}.`}</p>
          <ErrorLine error={error} className="crew-error" />
        </div>
      )}
    </section>
  );
}
