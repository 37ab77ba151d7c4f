import { useLayoutEffect, type RefObject } from 'react';

const PENDING = '[data-vantrel-pending-card]';

/** Marks the element of a pending card, for the jump key and for handing focus on. */
export const PENDING_CARD = { 'data-vantrel-pending-card': '' } as const;

/**
 * Marks a card's first decision control, where the focus put on the card lands: a screen reader
 * presents a focused group as nothing, and a control described by the card's title and summary in full.
 */
export const CARD_DECISION = { 'data-vantrel-card-decision': '' } as const;
const DECISION = '[data-vantrel-card-decision]';

function pending_cards(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(PENDING)].filter((el) => !el.closest('[inert], [hidden]'));
}

// A card focused by a key shows its ring even where the engine does not count a script's focus as
// keyboard focus (WebKitGTK drew no ring after the jump key, so the user could not see where Enter goes).
const KEY_FOCUS = 'data-vantrel-key-focus';
function focus_card(card: HTMLElement): void {
  // A busy card has its controls disabled: the card itself holds the focus until they come back.
  const target = card.querySelector<HTMLElement>(`${DECISION}:not(:disabled)`) ?? card;
  target.setAttribute(KEY_FOCUS, '');
  target.addEventListener('blur', () => target.removeAttribute(KEY_FOCUS), { once: true });
  target.focus();
}

/** Whether the page shows a card waiting for the user. */
export function has_pending_card(): boolean {
  return pending_cards().length > 0;
}

/** Focuses the first pending card on the page; false when there is none. */
export function focus_pending_card(): boolean {
  const card = pending_cards()[0];
  if (!card) return false;
  focus_card(card);
  card.scrollIntoView?.({ block: 'nearest' });
  return true;
}

/** The next pending card after a decided one, else the first left, else the prompt box. */
function hand_on(after: HTMLElement | null): void {
  const a = document.activeElement;
  if (a && a !== document.body) return;
  if (after?.isConnected && after.matches(PENDING)) return void focus_card(after);
  if (focus_pending_card()) return;
  focus_prompt(performance.now() + PROMPT_WATCH_MS);
}

// How long a prompt box that was handed the focus is watched for being swapped out.
const PROMPT_WATCH_MS = 1000;

/** Focuses the prompt box, and for a moment the box that takes its place when the view redraws it. */
export function focus_prompt_box(): void {
  focus_prompt(performance.now() + PROMPT_WATCH_MS);
}

/**
 * Focuses the prompt box. Deciding a session's last card moves the session on, and its prompt box
 * is then replaced by another (or is briefly off): until the deadline, a focus that fell to the
 * page body that way goes to the box that is there now. Any other focus means the user moved on.
 */
function focus_prompt(deadline: number): void {
  stop_watching();
  const box = document.querySelector<HTMLElement>('[data-vantrel-prompt]');
  box?.focus();
  const held = box !== null && document.activeElement === box;
  const watch = () => {
    watching = 0;
    if (performance.now() > deadline) return;
    const a = document.activeElement;
    if (box && a === box && box.isConnected) return void (watching = requestAnimationFrame(watch));
    if (a && a !== document.body) return;
    // A box still there and usable that had the focus lost it to the user (a click on the page),
    // not to a redraw: leave it there.
    if (held && box.isConnected && usable(box)) return;
    focus_prompt(deadline);
  };
  watching = requestAnimationFrame(watch);
}

function usable(box: HTMLElement): boolean {
  return !(box as HTMLTextAreaElement).disabled && !box.closest('fieldset:disabled, [inert], [hidden]');
}

// The watch of the last prompt box handed the focus; a card leaving with the focus ends it.
let watching = 0;

function stop_watching(): void {
  if (watching) cancelAnimationFrame(watching);
  watching = 0;
}

/**
 * When a card leaves the page while it holds the focus (it was decided, or answered elsewhere),
 * the focus goes on to the session's next pending card or the prompt box instead of the page body.
 */
export function useHandOnFocus(card: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = card.current;
    if (!el) return;
    return () => {
      // Runs before the card's element is removed, so it can still tell where the focus is.
      if (!el.contains(document.activeElement)) return;
      stop_watching();
      const cards = pending_cards();
      const after = cards.find((c) => c !== el && el.compareDocumentPosition(c) & Node.DOCUMENT_POSITION_FOLLOWING) ?? null;
      setTimeout(() => hand_on(after), 0);
    };
  }, [card]);
}
