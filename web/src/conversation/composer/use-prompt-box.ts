// The prompt box both composers draw: its text, its size and refusal, when it may send, the Enter
// rule, the pop-ups it closes and where the keyboard goes when a new box appears.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

const MAX_ROWS = 8;
const PROMPT_BOX = '[data-vantrel-prompt]';
const FOCUS_HANDOVER_MS = 3000;

export interface PromptBoxOptions {
  /** the parent's handle on the box, where it focuses it from outside; else the hook's own */
  inputRef?: RefObject<HTMLTextAreaElement | null> | undefined;
  /** the rows of an empty box; it grows a row a line, up to eight */
  minRows: number;
  /** why this text cannot be sent, or null; a module-level function, so it is not rerun each draw */
  refuse: (text: string) => string | null;
  /** takes the keyboard when first drawn, unless the user has put it somewhere */
  focusOnMount?: boolean | undefined;
}

export interface PromptBox {
  ref: RefObject<HTMLTextAreaElement | null>;
  text: string;
  setText: (text: string | ((typed: string) => string)) => void;
  rows: number;
  refusal: string | null;
  /** the refusal's element id, for FieldRefusal and the box's aria-describedby */
  refusalId: string;
  /** something typed and nothing refused */
  sendable: boolean;
}

export function usePromptBox({ inputRef, minRows, refuse, focusOnMount = false }: PromptBoxOptions): PromptBox {
  const ownRef = useRef<HTMLTextAreaElement | null>(null);
  const ref = inputRef ?? ownRef;
  const [text, setText] = useState('');
  const refusal = useMemo(() => refuse(text), [refuse, text]);
  const refusalId = `${useId()}-prompt-refusal`;
  useEffect(() => {
    if (focusOnMount && focus_is_free()) ref.current?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- on the first draw only
  }, []);
  return {
    ref,
    text,
    setText,
    rows: Math.min(MAX_ROWS, Math.max(minRows, text.split('\n').length)),
    refusal,
    refusalId,
    sendable: text.trim() !== '' && refusal === null,
  };
}

/** An input method's key press (composing a character) is the method's, never the box's. */
export const is_composing = (e: KeyboardEvent) => e.nativeEvent.isComposing || e.keyCode === 229;

/** Enter sends; Shift+Enter, or Enter that ends a composed character, stays in the box. */
export const sends_on_enter = (e: KeyboardEvent) => e.key === 'Enter' && !e.shiftKey && !is_composing(e);

/** Nobody holds the keyboard: the page body has it, or what had it is gone or was one of `before`. */
function focus_is_free(before?: ReadonlySet<Element>): boolean {
  const active = document.activeElement;
  return !active || active === document.body || !active.isConnected || (before?.has(active) ?? false);
}

/**
 * Moves the keyboard to the prompt box the next view draws (after a navigation, say), unless the
 * user has put the focus somewhere meanwhile; call it before the change.
 */
export function hand_focus_to_next_box(): void {
  const before = new Set(document.querySelectorAll(PROMPT_BOX));
  const until = Date.now() + FOCUS_HANDOVER_MS;
  const hand_over = () => {
    if (!focus_is_free(before)) return;
    const next = [...document.querySelectorAll<HTMLElement>(PROMPT_BOX)].find((el) => !before.has(el));
    if (next) return next.focus();
    if (Date.now() < until) requestAnimationFrame(hand_over);
  };
  requestAnimationFrame(hand_over);
}

/** While a pop-up is open, a press outside every `anchor` closes it. */
export function useCloseOnPressOutside(open: boolean, anchor: string, close: () => void): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const down = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest(anchor)) closeRef.current();
    };
    document.addEventListener('pointerdown', down);
    return () => document.removeEventListener('pointerdown', down);
  }, [open, anchor]);
}
