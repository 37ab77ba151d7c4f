// The capturing keydown handler of the user's keybindings: chords, the active contexts, and what is
// swallowed.

import { keystroke_of, type KeyContext, type KeyTable } from './keybindings';

export const CHORD_MS = 3000;
export const PROMPT_CLASS = 'composer__input';

export interface KeyHandlerOptions {
  table: KeyTable;
  /** handles an action of a user binding; true when it did something */
  onAction: (action: string) => boolean;
  now?: () => number;
}

function active_contexts(target: EventTarget | null): KeyContext[] {
  const el = typeof document === 'undefined' ? null : document.activeElement;
  const focused = el ?? (target instanceof Element ? target : null);
  return focused instanceof Element && focused.classList.contains(PROMPT_CLASS) ? ['Chat', 'Global'] : ['Global'];
}

function swallow(e: KeyboardEvent): void {
  e.preventDefault();
  e.stopPropagation();
}

export function create_key_handler({ table, onAction, now = Date.now }: KeyHandlerOptions): (e: KeyboardEvent) => void {
  let sequence: string[] = [];
  let last = -Infinity;
  return (e) => {
    // Keys typed into an input method belong to it.
    if (e.isComposing || e.keyCode === 229) return;
    const stroke = keystroke_of(e);
    if (stroke === null) return;
    const t = now();
    sequence = t - last <= CHORD_MS ? [...sequence, stroke] : [stroke];
    last = t;
    const r = table.resolve(active_contexts(e.target), sequence);
    if (r.kind === 'pending') {
      swallow(e);
      return;
    }
    sequence = [];
    if (r.kind === 'unbound') swallow(e);
    else if (r.kind === 'action' && r.user && onAction(r.action)) swallow(e);
  };
}

/** Installs the handler on the window for the capturing phase; returns its removal. */
export function install_key_handler(options: KeyHandlerOptions): () => void {
  const handler = create_key_handler(options);
  window.addEventListener('keydown', handler, true);
  return () => window.removeEventListener('keydown', handler, true);
}
