import './cards.css';
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { approval_texts } from '../../model/approval-texts';
import type { Approval, Task } from '../../model/records';
import { useVantrelStore } from '../../store/hooks';
import { ApprovalCard, DecidedLine, run_call, useAsker, useBusy } from './approval-card';
import { CARD_DECISION, PENDING_CARD, useHandOnFocus } from './card-focus';
import { decide_card, mark_recommended, question_options, question_text, type CardCall } from './card-model';
import { error_message } from '../../store/hooks';
import { ErrorLine } from '../../ui/error-line';

export interface QuestionCardProps {
  approval: Approval;
  task?: Task | undefined;
  /** the title of the session the question is asked in */
  sessionTitle: string;
  from?: string | null;
  /** the asker's avatar, drawn 24 px */
  avatar?: ReactNode;
}

/** A docked question in the chat layout: the asker's status pill, the question and its answers. */
export function QuestionCard(props: QuestionCardProps) {
  const name = useAsker(props.approval, props.task, true, props.from);
  if (props.approval.status !== 'pending') return <DecidedLine approval={props.approval} />;
  if (!name) return <ApprovalCard approval={props.approval} task={props.task} docked inline />;
  return <PendingQuestion {...props} name={name} />;
}

function PendingQuestion({ approval, task, sessionTitle, avatar, name }: QuestionCardProps & { name: string }) {
  const store = useVantrelStore();
  const { busy, start, stop } = useBusy(approval, task);
  const [error, setError] = useState<string | null>(null);
  const [skipping, setSkipping] = useState(false);
  const [answer, setAnswer] = useState('');
  const [reason, setReason] = useState('');
  const card = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLInputElement>(null);
  const headingId = useId();
  const textId = useId();
  const texts = approval_texts(approval.action);
  const options = mark_recommended(question_options(approval.summary));
  const toggled = useRef(false);
  useHandOnFocus(card);

  // Opening skip mode focuses its box; closing it gives the focus back to the card.
  useEffect(() => {
    if (!toggled.current) return;
    toggled.current = false;
    (skipping ? box.current : card.current)?.focus();
  }, [skipping]);

  const toggleSkip = (on: boolean) => {
    toggled.current = true;
    setSkipping(on);
  };

  const make = async (call: CardCall) => {
    if (call.call === 'focus-answer') return void box.current?.focus();
    if (call.call === 'none') return;
    if (card.current?.contains(document.activeElement)) card.current.focus();
    start();
    setError(null);
    try {
      await run_call(store, approval, call);
    } catch (e) {
      setError(error_message(e));
      stop();
    }
  };

  const send = () =>
    void make(skipping ? decide_card('reject', { approval, reason }) : decide_card('approve', { approval, answer }));

  // The card's keys work on the card and on its buttons (where the focus put on it lands), never in the box.
  const onCardKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const onCard = e.target === e.currentTarget;
    if (!onCard && !(e.target instanceof HTMLButtonElement)) return;
    if (/^[1-6]$/.test(e.key) && !busy) {
      const picked = options[Number(e.key) - 1];
      if (picked) {
        e.preventDefault();
        void make({ call: 'answer', taskId: approval.taskId, text: picked.text });
      }
    } else if (e.key === 'Enter' && !busy && onCard) {
      e.preventDefault();
      box.current?.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      (e.target as HTMLElement).blur();
    }
  };

  const onBoxKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      if (skipping) toggleSkip(false);
      else card.current?.focus();
    } else if (e.key === 'Enter' && !e.nativeEvent.isComposing && !e.shiftKey) {
      e.preventDefault();
      send();
    }
  };

  const value = skipping ? reason : answer;
  const withOptions = options.length > 0;
  const rowLabel = skipping ? texts.rejectQuestion : withOptions ? 'Other answer' : 'Your answer';
  // Where the focus put on the card lands: the first answer, else the answer box.
  const described = { ...CARD_DECISION, 'aria-describedby': `${headingId} ${textId}` };

  return (
    <div className="qcard">
      <p className="qcard__pill">
        <span className="qcard__avatar" aria-hidden>
          {avatar ?? name.charAt(0).toUpperCase()}
        </span>
        <span>
          {name} · Waiting for your reply
        </span>
        <span className="qcard__dots" aria-hidden>
          <span />
          <span />
          <span />
        </span>
      </p>
      <div
        ref={card}
        className="acard acard--docked qcard__card"
        tabIndex={-1}
        role="group"
        aria-labelledby={headingId}
        aria-busy={busy || undefined}
        data-vantrel-perch={`card:${approval.id}`}
        onKeyDown={onCardKey}
        {...PENDING_CARD}
      >
        <div className="qcard__head">
          <span className="qcard__mark" aria-hidden>
            ?
          </span>
          <div>
            <h3 id={headingId} className="acard__title">{`${name} has a question for you`}</h3>
            <p className="acard__muted">{sessionTitle}</p>
          </div>
        </div>
        <p id={textId} className="acard__summary">
          {question_text(approval.summary)}
        </p>
        {withOptions && (
          <ol className="acard__options" aria-label="Answers">
            {options.map((o, i) => (
              <li key={i}>
                <button
                  type="button"
                  className="acard__option"
                  disabled={busy}
                  onClick={() => void make({ call: 'answer', taskId: approval.taskId, text: o.text })}
                  {...(i === 0 ? described : {})}
                >
                  <span className="acard__option-text">{o.text}</span>
                  {o.recommended && (
                    <span className="qcard__recommended">
                      Recommended{o.note ? ` · ${o.note}` : ''}
                    </span>
                  )}
                  <span className="acard__option-key" aria-hidden>
                    {i + 1}
                  </span>
                </button>
              </li>
            ))}
          </ol>
        )}
        <div className="qcard__row">
          <label className="acard__field qcard__field">
            <span>{rowLabel}</span>
            <input
              ref={box}
              type="text"
              value={value}
              disabled={busy}
              {...(withOptions ? {} : described)}
              placeholder={skipping ? 'Why skip it? The agent goes on with its best judgment' : withOptions ? 'Other answer…' : 'Your answer…'}
              onChange={(e) => (skipping ? setReason(e.target.value) : setAnswer(e.target.value))}
              onKeyDown={onBoxKey}
            />
          </label>
          <button
            type="button"
            className="v-btn v-btn--primary v-btn--sm qcard__send"
            aria-label={skipping ? texts.confirmReject : 'Send the answer'}
            disabled={busy || value.trim() === ''}
            onClick={send}
          >
            ↑
          </button>
        </div>
        <div className="qcard__foot">
          {withOptions && (
            <span className="acard__hint">
              1–{options.length} pick when the card is focused ·
            </span>
          )}
          <button
            type="button"
            className="v-btn v-btn--ghost v-btn--sm"
            disabled={busy}
            onClick={() => toggleSkip(!skipping)}
          >
            {skipping ? 'Cancel' : 'Skip…'}
          </button>
        </div>
        <ErrorLine error={error} className="acard__error" />
      </div>
    </div>
  );
}
