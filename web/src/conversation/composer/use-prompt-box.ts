// The prompt box both composers draw: its text, its size and refusal, when it may send, the Enter
// rule, the pop-ups it closes and where the keyboard goes when a new box appears.
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

const MAX_ROWS = 8;
const PROMPT_BOX = '[data-vantrel-prompt]';
const FOCUS_HANDOVER_MS = 3000;

export interface PromptBoxOptions {
  /** the parent's handle on the box, where it focuses it from outside; else the hook's own */
  inputRef?: RefObject<HTMLTextAreaElement | null> | undefined;
  /** why this text cannot be sent, or null; a module-level function, so it is not rerun each draw */
  refuse: (text: string) => string | null;
  /** takes the keyboard when first drawn, unless the user has put it somewhere */
  focusOnMount?: boolean | undefined;
}

export interface PromptBox {
  ref: RefObject<HTMLTextAreaElement | null>;
  text: string;
  setText: (text: string | ((typed: string) => string)) => void;
  refusal: string | null;
  /** the refusal's element id, for FieldRefusal and the box's aria-describedby */
  refusalId: string;
  /** something typed and nothing refused */
  sendable: boolean;
}

export function usePromptBox({ inputRef, refuse, focusOnMount = false }: PromptBoxOptions): PromptBox {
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
    refusal,
    refusalId,
    sendable: text.trim() !== '' && refusal === null,
  };
}

/**
 * The rows a prompt box needs for what it shows, wrapped lines counted (its text, or its placeholder
 * while empty), from `minRows` up to eight; it follows the box's width.
 */
export function useFitRows(ref: RefObject<HTMLTextAreaElement | null>, text: string, placeholder: string, minRows: number): number {
  const hard = Math.min(MAX_ROWS, Math.max(minRows, text.split('\n').length));
  const [wrapped, setWrapped] = useState(0);
  const shown = text === '' ? placeholder : text;
  const shownRef = useRef(shown);
  shownRef.current = shown;
  useLayoutEffect(() => {
    const el = ref.current;
    if (el) setWrapped(wrapped_lines(el, shown));
  }, [ref, shown]);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    let width = el.clientWidth;
    const seen = new ResizeObserver(() => {
      if (el.clientWidth === width) return;
      width = el.clientWidth;
      setWrapped(wrapped_lines(el, shownRef.current));
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [ref]);
  return Math.min(MAX_ROWS, Math.max(hard, wrapped));
}

// One hidden box, styled as the measured one, tells how many lines a text wraps to at its width.
let mirror: HTMLTextAreaElement | null = null;

function wrapped_lines(el: HTMLTextAreaElement, text: string): number {
  const width = el.clientWidth;
  if (width === 0 || text === '') return 0;
  if (!mirror) {
    mirror = document.createElement('textarea');
    mirror.setAttribute('aria-hidden', 'true');
    mirror.tabIndex = -1;
    Object.assign(mirror.style, { position: 'fixed', left: '-10000px', top: '0', visibility: 'hidden', height: '0',
      minHeight: '0', overflow: 'hidden', border: '0', paddingTop: '0', paddingBottom: '0', boxSizing: 'border-box',
      pointerEvents: 'none', resize: 'none' });
  }
  if (!mirror.isConnected) document.body.appendChild(mirror);
  const cs = getComputedStyle(el);
  const s = mirror.style;
  s.width = `${width}px`;
  s.font = cs.font;
  s.letterSpacing = cs.letterSpacing;
  s.wordSpacing = cs.wordSpacing;
  s.tabSize = cs.tabSize;
  s.whiteSpace = cs.whiteSpace;
  s.overflowWrap = cs.overflowWrap;
  s.wordBreak = cs.wordBreak;
  s.paddingLeft = cs.paddingLeft;
  s.paddingRight = cs.paddingRight;
  s.lineHeight = cs.lineHeight;
  mirror.value = 'x';
  const line = mirror.scrollHeight;
  mirror.value = text;
  const lines = line > 0 ? Math.round(mirror.scrollHeight / line) : 0;
  mirror.value = '';
  return lines;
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
