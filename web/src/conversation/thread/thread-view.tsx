import './thread.css';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { item_position } from '../../model/thread-follow';
import { motion_allowed, useChatLayout } from '../renderers/appearance';
import { useFollowScroll } from './follow-scroll';
import { ChatLayoutProvider } from './slots';
import { content_key } from './texts';
import { TurnView, type LiveActivity, type Turn } from './turn-view';
import { useThreadWindow } from './use-thread-window';
import { visible_text } from '../../model/text/visible-text';
import { read_app_prefs } from '../../ui/theme';
import { ThreadFloat, type NeedsAt } from '../../ui/thread-float';

export interface ThreadViewProps {
  turns: readonly Turn[];
  runningSteps: ReadonlySet<string>;
  onReview?: (() => void) | undefined;
  onRewind?: ((n: number) => void) | undefined;
  dockPending?: boolean | undefined;
  quiet?: boolean | undefined;
  onShowAll?: (() => void) | undefined;
  live?: LiveActivity | null | undefined;
  header?: ReactNode;
  footer?: ReactNode;
  needs?: ReactNode;
  waiting?: number | undefined;
}

const NO_STEPS: ReadonlySet<string> = new Set();

/** Whether Home and End belong to the focused element inside the thread: a text field, or a widget moving among its items. */
function ends_keys_taken(el: Element, box: Element): boolean {
  if (el === box) return false;
  const tag = el.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || (el as HTMLElement).isContentEditable) return true;
  return el.closest('[role="tablist"], [role="menu"], [role="menubar"], [role="listbox"], [role="grid"], [role="tree"], [role="radiogroup"], [role="slider"], [role="separator"], [contenteditable="true"]') !== null;
}
const read_show_thinking = (): boolean => read_app_prefs().showThinking;

export function ThreadView({ turns, runningSteps, onReview, onRewind, dockPending, quiet = false, onShowAll, live, header, footer, needs, waiting = 0 }: ThreadViewProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const needsRef = useRef<HTMLDivElement>(null);
  const chat = useChatLayout();
  const [showThinking] = useState(read_show_thinking);
  const firstTask = turns[0]?.task.id ?? '';
  const title = visible_text(turns[0]?.task.title || 'the session');
  let key = `${turns.length}`;
  for (const t of turns) key += `|${content_key(t.blocks, 0)}`;
  const { following, jump } = useFollowScroll(scroller, firstTask, `${key}|${waiting}`);
  const windows = useThreadWindow(scroller, turns, { quiet, chat, showThinking }, following);

  // a new turn of the same session shows its start at once
  const turnCount = useRef({ task: firstTask, n: turns.length });
  useLayoutEffect(() => {
    const held = turnCount.current;
    if (held.task === firstTask && turns.length > held.n) jump();
    turnCount.current = { task: firstTask, n: turns.length };
  }, [firstTask, turns.length, jump]);

  // Home and End go to the thread's ends at once. The browser's own keys scroll there in an
  // animation that WebKit ends when the thread puts its top row back as the rows coming into view
  // are measured, so a long thread's top was never reached.
  const onKeyDown = useCallback(
    (e: KeyboardEvent<HTMLDivElement>) => {
      const box = scroller.current;
      if (!box || e.defaultPrevented || e.altKey || e.metaKey || e.shiftKey || (e.key !== 'Home' && e.key !== 'End')) return;
      if (ends_keys_taken(e.target as Element, box)) return;
      e.preventDefault();
      if (e.key === 'End') jump();
      else box.scrollTop = 0;
    },
    [jump],
  );

  const [needsAt, setNeedsAt] = useState<NeedsAt>('visible');
  const measure = useCallback(() => {
    const box = scroller.current;
    const el = needsRef.current;
    // the same answer leaves the thread undrawn
    if (!box || !el || waiting <= 0) return setNeedsAt((p) => (p === 'visible' ? p : 'visible'));
    const b = box.getBoundingClientRect();
    const r = el.getBoundingClientRect();
    const at = item_position({ top: r.top, bottom: r.bottom }, { top: b.top, bottom: b.bottom });
    setNeedsAt((p) => (p === at ? p : at));
  }, [waiting]);
  useEffect(() => {
    measure();
    const box = scroller.current;
    if (!box) return;
    box.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      box.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, [measure]);

  return (
    <ChatLayoutProvider value={chat}>
    <div className="thread">
      {onShowAll && (
        <div className="thread__top">
          <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={onShowAll} aria-pressed={!quiet}>
            {quiet ? 'Show every step' : 'Hide Vantrel’s bookkeeping'}
          </button>
        </div>
      )}
      <div ref={scroller} className="thread__scroll" role="log" aria-label={`Transcript of ${title}`} tabIndex={0} onKeyDown={onKeyDown}>
        <div className="thread__content">
          {header}
          {turns.map((turn, i) => (
            <TurnView
              key={turn.task.id}
              turn={turn}
              index={i}
              newest={i === turns.length - 1}
              live={i === turns.length - 1 ? live : null}
              runningSteps={i === turns.length - 1 ? runningSteps : NO_STEPS}
              onReview={onReview}
              onRewind={onRewind}
              dockPending={dockPending}
              quiet={quiet}
              chat={chat}
              showThinking={showThinking}
              shown={windows[i]}
            />
          ))}
          {footer}
          {waiting > 0 && (
            <div ref={needsRef} className="thread__needs">
              {needs}
            </div>
          )}
        </div>
      </div>
      <ThreadFloat
        className="thread__float"
        waiting={waiting > 0}
        needsAt={needsAt}
        onNeeds={() => needsRef.current?.scrollIntoView({ block: 'center', behavior: motion_allowed() ? 'smooth' : 'auto' })}
        following={following}
        onJump={jump}
      />
    </div>
    </ChatLayoutProvider>
  );
}
