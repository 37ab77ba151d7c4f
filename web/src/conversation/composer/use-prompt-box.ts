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
  useFocusHandover(ref);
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
 * Shows `text` in the box without React owning its value. React writes a controlled textarea's
 * default value (its child text) on every key: a change of the document that has the browser
 * check its page-wide selectors again, a cost that grows with the page behind the box.
 */
export function useBoxText(ref: RefObject<HTMLTextAreaElement | null>, text: string): void {
  // after every draw, as a controlled box would be put back to its state
  useLayoutEffect(() => {
    const el = ref.current;
    if (el && el.value !== text) el.value = text;
  });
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
  // The box's measures, read when it is first drawn and when its size changes, never on a key:
  // reading them then would lay out the page around the box.
  const look = useRef<BoxLook | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    look.current ??= box_look(el);
    setWrapped(wrapped_lines(look.current, shown));
  }, [ref, shown]);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const seen = new ResizeObserver(() => {
      const held = look.current;
      const next = box_look(el);
      look.current = next;
      if (held && same_look(held, next)) return;
      setWrapped(wrapped_lines(next, shownRef.current));
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [ref]);
  return Math.min(MAX_ROWS, Math.max(hard, wrapped));
}

/** What decides where a box's text wraps: its inner width and its text's style, and its line height. */
interface BoxLook {
  width: number;
  style: Partial<CSSStyleDeclaration>;
  line: number;
}

const COPIED = ['font', 'letterSpacing', 'wordSpacing', 'tabSize', 'whiteSpace', 'overflowWrap', 'wordBreak', 'paddingLeft', 'paddingRight', 'lineHeight'] as const;

const same_look = (a: BoxLook, b: BoxLook) => a.width === b.width && COPIED.every((k) => a.style[k] === b.style[k]);

// One hidden box, styled as the measured one, tells how many lines a text wraps to at its width.
let mirror: HTMLTextAreaElement | null = null;

function mirror_box(look: BoxLook): HTMLTextAreaElement {
  if (!mirror) {
    mirror = document.createElement('textarea');
    mirror.setAttribute('aria-hidden', 'true');
    mirror.tabIndex = -1;
    // contained, so measuring it lays out the mirror alone
    Object.assign(mirror.style, { position: 'fixed', left: '-10000px', top: '0', visibility: 'hidden', height: '0',
      minHeight: '0', overflow: 'hidden', border: '0', paddingTop: '0', paddingBottom: '0', boxSizing: 'border-box',
      pointerEvents: 'none', resize: 'none', contain: 'strict' });
  }
  if (!mirror.isConnected) document.body.appendChild(mirror);
  // the same values again change nothing
  Object.assign(mirror.style, look.style, { width: `${look.width}px` });
  return mirror;
}

function box_look(el: HTMLTextAreaElement): BoxLook {
  const cs = getComputedStyle(el);
  const style: Partial<CSSStyleDeclaration> = {};
  for (const k of COPIED) style[k] = cs[k];
  const look = { width: el.clientWidth, style, line: 0 };
  if (look.width > 0) {
    const m = mirror_box(look);
    m.value = 'x';
    look.line = m.scrollHeight;
  }
  return look;
}

function wrapped_lines(look: BoxLook, text: string): number {
  if (look.width === 0 || look.line <= 0 || text === '') return 0;
  const m = mirror_box(look);
  // the text stays in the mirror until the next measure: clearing it would cost a layout a key
  m.value = text;
  return Math.round(m.scrollHeight / look.line);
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
  hand_focus_past(new Set(document.querySelectorAll(PROMPT_BOX)));
}

/**
 * A box that leaves the page while it holds the keyboard hands it to the box drawn in its place: a
 * session's dock gives way to its composer when the work ends (or the other way round), and the
 * user typing there found the keys going nowhere. A focus placed anywhere meanwhile stays.
 */
export function useFocusHandover(ref: RefObject<HTMLTextAreaElement | null>): void {
  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    // Runs before the box's element is removed, so it can still tell whether it has the focus.
    return () => {
      if (document.activeElement === box) hand_focus_past(new Set([box]));
    };
  }, [ref]);
}

/** What a session's box held as it gave way to the next one: its text and its selection. */
export interface CarriedText {
  text: string;
  start: number;
  end: number;
}

/** Where a session keeps the text between its two boxes; one per open session. */
export interface TextCarry {
  current: CarriedText | null;
}

/**
 * A session draws its dock while the agent works and its composer between turns: what was typed in
 * the box that leaves goes on in the box drawn in its place, selection and all (a draft typed in the
 * dock was lost when the turn ended). A box that leaves while it sends keeps nothing: its text went.
 */
export function useCarriedText(
  ref: RefObject<HTMLTextAreaElement | null>,
  carry: TextCarry | undefined,
  setText: (text: string) => void,
  sending: boolean,
): void {
  const sendingRef = useRef(sending);
  sendingRef.current = sending;
  const setRef = useRef(setText);
  setRef.current = setText;
  useLayoutEffect(() => {
    const box = ref.current;
    if (!carry || !box) return;
    const held = carry.current;
    carry.current = null;
    if (held) {
      // written at once, so the keys typed before the next draw land after it
      box.value = held.text;
      box.setSelectionRange(held.start, held.end);
      setRef.current(held.text);
    }
    // Runs before the next box's own effect, which takes what this one leaves.
    return () => {
      carry.current = box.value === '' || sendingRef.current ? null : { text: box.value, start: box.selectionStart, end: box.selectionEnd };
    };
  }, [ref, carry]);
}

/** Gives the keyboard to the first usable prompt box not in `before`, once one is drawn. */
function hand_focus_past(before: ReadonlySet<Element>): void {
  const until = Date.now() + FOCUS_HANDOVER_MS;
  const hand_over = () => {
    if (!focus_is_free(before)) return;
    const next = [...document.querySelectorAll<HTMLTextAreaElement>(PROMPT_BOX)].find(
      (el) => !before.has(el) && !el.disabled && !el.closest('[inert], [hidden]'),
    );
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
