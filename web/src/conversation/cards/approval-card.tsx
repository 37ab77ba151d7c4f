import './cards.css';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { approval_texts } from '../../model/approval-texts';
import { task_worker_avatar } from '../../model/crew/identities';
import { clock_time } from '../../model/format';
import type { Approval, Task } from '../../model/records';
import { RISK_TONES } from '../../model/work-texts';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import type { VantrelStore } from '../../store/store';
import { Badge, Button, Kbd } from '../../ui';
import { ConfirmDialog } from '../../ui/confirm-dialog';
import { CARD_DECISION, PENDING_CARD, useHandOnFocus } from './card-focus';
import { CardBody } from './card-bodies';
import {
  approve_label,
  card_buttons,
  card_title,
  decide_card,
  decided_line,
  from_chat,
  is_question,
  question_options,
  type CardAction,
  type CardCall,
} from './card-model';
import { ErrorLine } from '../../ui/error-line';

export const ALL_WEB_WARNING =
  'This task could then reach any public website until it ends. A page it reads could tell it to send your code or data anywhere. Private and local addresses stay blocked.';
export const HIGH_RISK_NOTE = 'This is marked high risk. Approving lets it go ahead as described.';

export interface ApprovalCardProps {
  approval: Approval;
  /** the approval's task, when the caller holds it */
  task?: Task | undefined;
  compact?: boolean;
  docked?: boolean;
  inline?: boolean;
  /** the crew member who asks */
  from?: string | null;
}

/** Who asks: the given crew member, or for a docked card the task's agent, worker or role. */
export function useAsker(approval: Approval, task: Task | undefined, docked: boolean, from: string | null | undefined): string | null {
  const detail = useStoreSelector((s) => s.details[approval.taskId]);
  const listed = useStoreSelector((s) => s.tasks.find((t) => t.id === approval.taskId));
  const roster = useStoreSelector((s) => s.roster);
  if (from) return from;
  if (!docked) return null;
  const owner = task ?? detail?.task ?? listed;
  if (!owner) return null;
  return task_worker_avatar(owner, detail?.steps ?? [], roster?.workers ?? []).name;
}

/**
 * The card's busy flag: on from the call until the store hands the card a new approval or task
 * (a success leaves it on, so the card cannot be decided twice while the change travels).
 */
export function useBusy(approval: Approval, task: Task | undefined) {
  const [held, setHeld] = useState<{ approval: Approval; task: Task | undefined } | null>(null);
  const busy = held !== null && held.approval === approval && held.task === task;
  return {
    busy,
    start: () => setHeld({ approval, task }),
    stop: () => setHeld(null),
  };
}

/** Runs a card's call against the store; the returned promise settles after success or failure. */
export async function run_call(store: VantrelStore, approval: Approval, call: CardCall): Promise<void> {
  if (call.call === 'answer') await store.answer(call.taskId, call.text);
  else if (call.call === 'decide') await store.decide(approval, call.body);
}

export function DecidedLine({ approval }: { approval: Approval }) {
  const line = decided_line(approval, clock_time);
  return (
    <p className="acard-decided">
      <Badge tone={line.tone}>{line.badge}</Badge> <span>{line.text}</span>
    </p>
  );
}

export function ApprovalCard(props: ApprovalCardProps) {
  if (props.approval.status !== 'pending') return <DecidedLine approval={props.approval} />;
  return <PendingCard {...props} />;
}

type Mode = 'buttons' | 'reject' | 'changes';

function PendingCard({ approval, task, compact = false, docked = false, inline = false, from }: ApprovalCardProps) {
  const store = useVantrelStore();
  const name = useAsker(approval, task, docked, from);
  const { busy, start, stop } = useBusy(approval, task);
  const [error, setError] = useState<string | null>(null);
  const [mode, setMode] = useState<Mode>('buttons');
  const [reason, setReason] = useState('');
  const [answer, setAnswer] = useState('');
  const [changes, setChanges] = useState('');
  const [confirm, setConfirm] = useState<null | 'high' | 'web'>(null);
  const [refocus, setRefocus] = useState(0);
  const card = useRef<HTMLDivElement>(null);
  const answerBox = useRef<HTMLTextAreaElement>(null);
  const titleId = useId();
  const bodyId = useId();
  const question = is_question(approval);
  const texts = approval_texts(approval.action, from_chat(approval));
  const options = docked && question ? question_options(approval.summary) : [];
  const buttons = card_buttons(approval, { inline, compact });

  // After a dialog closes on its confirm, the focus stays with the card rather than a disabled button.
  useEffect(() => {
    if (refocus > 0) card.current?.focus();
  }, [refocus]);

  const toCard = () => card.current?.focus();
  useHandOnFocus(card);

  const perform = async (work: () => Promise<unknown>, { keepBusy = true } = {}) => {
    if (card.current?.contains(document.activeElement)) card.current.focus();
    start();
    setError(null);
    try {
      await work();
      if (!keepBusy) stop();
      return true;
    } catch (e) {
      setError(error_message(e));
      stop();
      return false;
    }
  };

  const make = (call: CardCall) => {
    if (call.call === 'focus-answer') return void answerBox.current?.focus();
    if (call.call === 'none') return;
    void perform(() => run_call(store, approval, call));
  };

  const approve = (remember?: boolean) => make(decide_card('approve', { approval, answer, ...(remember === undefined ? {} : { remember }) }));

  // A click on Approve and Enter on the card take this one path: an inline high-risk card asks first.
  const approveAsked = () => {
    if (question && answer.trim() === '') return void answerBox.current?.focus();
    if (inline && approval.risk === 'high') return setConfirm('high');
    approve();
  };

  const act = (action: CardAction) => {
    switch (action.type) {
      case 'approve':
        return action.remember === undefined ? approveAsked() : approve(action.remember);
      case 'reject':
        return make(decide_card('reject', { approval, reason: action.reason }));
      case 'reject-mode':
        return setMode('reject');
      case 'request-changes':
        return setMode('changes');
      case 'all-web':
        return setConfirm('web');
    }
  };

  const rejectTyped = () => make(decide_card('reject', { approval, reason }));

  const sendChanges = async () => {
    const text = changes.trim();
    if (text === '') return;
    const ok = await perform(() => store.steer(approval.taskId, text, { when: 'now' }), { keepBusy: false });
    if (ok) {
      setChanges('');
      setMode('buttons');
      toCard();
    }
  };

  const answerOption = (text: string) => make({ call: 'answer', taskId: approval.taskId, text });

  // The card's keys work on the card and on its buttons (where the focus put on it lands), never in a box.
  const onCardKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const onCard = e.target === e.currentTarget;
    if (!onCard && !(e.target instanceof HTMLButtonElement)) return;
    if (/^[1-6]$/.test(e.key) && !busy) {
      const picked = options[Number(e.key) - 1];
      if (picked !== undefined) {
        e.preventDefault();
        answerOption(picked);
      }
      return;
    }
    if (e.key === 'Enter' && !busy && onCard) {
      e.preventDefault();
      if (question) answerBox.current?.focus();
      else approveAsked();
      return;
    }
    if (e.key === 'Escape') {
      e.preventDefault();
      (e.target as HTMLElement).blur();
    }
  };

  // The first decision control: the first answer, else the answer box, else the first button.
  const described = { ...CARD_DECISION, 'aria-describedby': `${titleId} ${bodyId}` };
  const firstIs = options.length > 0 ? 'option' : question ? 'answer' : 'button';

  const boxKeys = (e: KeyboardEvent<HTMLTextAreaElement>, send: () => void, close: () => void, plainEnter: boolean) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
      toCard();
      return;
    }
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    const modified = e.ctrlKey || e.metaKey;
    if (plainEnter ? !e.shiftKey && !modified : modified) {
      e.preventDefault();
      send();
    }
  };

  const title = card_title(approval, name);

  return (
    <div
      ref={card}
      className={`acard${docked ? ' acard--docked' : ''}${inline ? ' acard--inline' : ''}`}
      tabIndex={-1}
      role="group"
      aria-labelledby={titleId}
      aria-busy={busy || undefined}
      data-vantrel-perch={docked ? `card:${approval.id}` : undefined}
      onKeyDown={onCardKey}
      {...PENDING_CARD}
    >
      <div className="acard__head">
        <h3 id={titleId} className="acard__title">
          {title}
        </h3>
        <Badge tone={RISK_TONES[approval.risk]}>{`${approval.risk} risk`}</Badge>
      </div>
      <div id={bodyId} className="acard__body">
        {question ? <p className="acard__summary">{approval.summary}</p> : <CardBody approval={approval} compact={compact} />}
      </div>

      {options.length > 0 && (
        <ol className="acard__options" aria-label="Answers">
          {options.map((option, i) => (
            <li key={i}>
              <button
                type="button"
                className="acard__option"
                disabled={busy}
                onClick={() => answerOption(option)}
                {...(i === 0 && firstIs === 'option' ? described : {})}
              >
                <span className="acard__option-key" aria-hidden>
                  {i + 1}
                </span>
                <span className="acard__option-text">{option}</span>
              </button>
            </li>
          ))}
        </ol>
      )}

      {question && mode !== 'reject' && (
        <label className="acard__field">
          <span>{options.length ? 'Other answer' : 'Your answer'}</span>
          <textarea
            ref={answerBox}
            rows={2}
            value={answer}
            disabled={busy}
            {...(firstIs === 'answer' ? described : {})}
            placeholder={options.length ? 'Other answer…' : 'The agent goes on with it'}
            onChange={(e) => setAnswer(e.target.value)}
            onKeyDown={(e) => boxKeys(e, () => answer.trim() !== '' && approve(), () => {}, true)}
          />
        </label>
      )}

      {mode === 'reject' ? (
        <ReasonBox
          label={texts.rejectQuestion}
          placeholder="Reason for rejecting (required)"
          value={reason}
          busy={busy}
          onChange={setReason}
          onKeyDown={(e) => boxKeys(e, rejectTyped, () => setMode('buttons'), false)}
        >
          <Button variant="danger" disabled={busy || reason.trim() === ''} onClick={rejectTyped}>
            {texts.confirmReject}
          </Button>
          <Button
            variant="ghost"
            disabled={busy}
            onClick={() => {
              setMode('buttons');
              toCard();
            }}
          >
            Cancel
          </Button>
          <span className="acard__hint">
            <Kbd>⌘/Ctrl</Kbd>+<Kbd>Enter</Kbd> to reject
          </span>
        </ReasonBox>
      ) : (
        <>
          {mode === 'changes' && (
            <ReasonBox
              label="What should it change?"
              placeholder="It goes on from your words; this approval stays open"
              value={changes}
              busy={busy}
              onChange={setChanges}
              onKeyDown={(e) => boxKeys(e, () => void sendChanges(), () => setMode('buttons'), false)}
            >
              <Button variant="primary" disabled={busy || changes.trim() === ''} onClick={() => void sendChanges()}>
                Send changes
              </Button>
              <Button
                variant="ghost"
                disabled={busy}
                onClick={() => {
                  setMode('buttons');
                  toCard();
                }}
              >
                Cancel
              </Button>
            </ReasonBox>
          )}
          <div className="acard__buttons">
            {buttons.map((b, i) => (
              <Button
                key={b.label}
                {...(i === 0 && firstIs === 'button' ? described : {})}
                variant={b.variant}
                size="sm"
                title={b.title}
                disabled={busy || (b.action.type === 'approve' && b.action.remember === undefined && question && answer.trim() === '')}
                onClick={() => act(b.action)}
              >
                {b.label}
              </Button>
            ))}
            {!compact && (
              <span className="acard__hint">
                {question ? (
                  <>
                    <Kbd>Enter</Kbd> sends the answer · <Kbd>Shift</Kbd>+<Kbd>Enter</Kbd> new line
                  </>
                ) : (
                  <>
                    <Kbd>Enter</Kbd> approves when this card is focused
                  </>
                )}
              </span>
            )}
          </div>
        </>
      )}

      <ErrorLine error={error} className="acard__error" />

      {confirm === 'high' && (
        <ConfirmDialog
          title="Approve a high-risk action?"
          message={
            <>
              <p>{approval.summary}</p>
              <p>{HIGH_RISK_NOTE}</p>
            </>
          }
          confirmLabel={approve_label(approval)}
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            setConfirm(null);
            setRefocus((n) => n + 1);
            approve();
          }}
        />
      )}
      {confirm === 'web' && (
        <ConfirmDialog
          title="Allow all web for this task?"
          message={ALL_WEB_WARNING}
          confirmLabel="Allow all web for this task"
          danger
          onCancel={() => setConfirm(null)}
          onConfirm={() => {
            setConfirm(null);
            setRefocus((n) => n + 1);
            void perform(async () => {
              await store.api.openWeb(approval.taskId);
              await run_call(store, approval, decide_card('approve', { approval, remember: false }));
            });
          }}
        />
      )}
    </div>
  );
}

function ReasonBox(props: {
  label: string;
  placeholder: string;
  value: string;
  busy: boolean;
  onChange: (text: string) => void;
  onKeyDown: (e: KeyboardEvent<HTMLTextAreaElement>) => void;
  children: ReactNode;
}) {
  return (
    <div className="acard__mode">
      <label className="acard__field">
        <span>{props.label}</span>
        <textarea
          rows={2}
          autoFocus
          required
          value={props.value}
          disabled={props.busy}
          placeholder={props.placeholder}
          onChange={(e) => props.onChange(e.target.value)}
          onKeyDown={props.onKeyDown}
        />
      </label>
      <div className="acard__buttons">{props.children}</div>
    </div>
  );
}
