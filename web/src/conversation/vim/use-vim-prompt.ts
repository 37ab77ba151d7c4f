import { useCallback, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { graphemes } from '../../model/text/grapheme';
import { handle_key, initial_vim_state, mode_label, visual_selection, type VimKey, type VimState } from './vim';
import { next } from './text-nav';

export interface VimPromptOptions {
  enabled: boolean;
  remaps?: Readonly<Record<string, string>>;
  inputRef: RefObject<HTMLTextAreaElement | null>;
  /** a changed text to put into the box */
  onChange: (value: string) => void;
  onSubmit: () => void;
  /** j or k could not move: the composer steps its history */
  onHistory?: (direction: 'up' | 'down') => void;
}

export interface VimPrompt {
  /** the mode label, or null when vim mode is off */
  label: string | null;
  /** true when the key was taken */
  onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => boolean;
}

/** The vim key of a key event: its character only when typed without Ctrl, Meta or Alt. */
export function vim_key(e: Pick<globalThis.KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): VimKey {
  const meta = e.altKey || e.metaKey;
  // Named keys (Enter, F5, Dead…) are longer than one character; a typed character is one cluster.
  const printable = graphemes(e.key).length === 1;
  return {
    text: printable && !e.ctrlKey && !meta ? e.key : '',
    escape: e.key === 'Escape',
    enter: e.key === 'Enter',
    backspace: e.key === 'Backspace' || e.key === 'Delete',
    ctrl: e.ctrlKey,
    meta,
    left: e.key === 'ArrowLeft',
    right: e.key === 'ArrowRight',
    up: e.key === 'ArrowUp',
    down: e.key === 'ArrowDown',
  };
}

export function useVimPrompt({ enabled, remaps, inputRef, onChange, onSubmit, onHistory }: VimPromptOptions): VimPrompt {
  const stateRef = useRef<VimState>(initial_vim_state());
  // What the core last wrote and the range it selected: outside insert mode its cursor is kept
  // while the text and that range are unchanged (a visual range does not start at the cursor).
  const lastRef = useRef<{ value: string; cursor: number; start: number; end: number } | null>(null);
  const [mode, setMode] = useState(stateRef.current.mode);
  // Counts the keys that reach the box, so a deferred cursor knows whether one came after it.
  const keysRef = useRef(0);

  const onKeyDown = useCallback(
    (event: KeyboardEvent<HTMLTextAreaElement>) => {
      const box = inputRef.current;
      if (!enabled || !box) return false;
      const key = ++keysRef.current;
      // Keys typed into an input method are the method's.
      if (event.nativeEvent.isComposing || event.keyCode === 229) return false;
      const state = stateRef.current;
      const value = box.value;
      const last = lastRef.current;
      // A click or a selection made since then moves the cursor there.
      const kept = last && last.value === value && last.start === box.selectionStart && last.end === box.selectionEnd;
      const cursor = state.mode !== 'insert' && kept ? last.cursor : box.selectionStart;
      const r = handle_key({ value, cursor }, state, vim_key(event.nativeEvent), { now: Date.now(), remaps });
      stateRef.current = r.state;
      setMode(r.state.mode);
      if (r.kind === 'pass') return false;
      if (r.kind === 'submit') {
        event.preventDefault();
        onSubmit();
        return true;
      }
      if (event.key === 'Escape' && state.mode === 'normal' && state.pending === '') return false;
      event.preventDefault();
      if (r.kind === 'history') {
        onHistory?.(r.direction);
        return true;
      }
      const text = r.text;
      if (text.value !== value) {
        box.value = text.value;
        onChange(text.value);
      }
      const s = r.state;
      const sel = visual_selection(text, s);
      const range =
        sel ??
        (s.mode === 'normal'
          ? { start: text.cursor, end: Math.max(text.cursor, next(text.value, text.cursor)) }
          : { start: text.cursor, end: text.cursor });
      lastRef.current = { ...text, ...range };
      const select = () => inputRef.current?.setSelectionRange(range.start, range.end);
      // At once, so a key typed before the next frame lands at the new cursor, not over the old block;
      // again after the frame, when the box has rendered its new text, unless a key came since: on a
      // busy page the frame comes after keys the browser has typed, and going back would move their cursor.
      select();
      requestAnimationFrame(() => {
        if (keysRef.current === key && inputRef.current?.value === text.value) select();
      });
      return true;
    },
    [enabled, inputRef, onChange, onHistory, onSubmit, remaps],
  );

  return { label: enabled ? mode_label({ mode }) : null, onKeyDown };
}
