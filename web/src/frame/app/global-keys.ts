import type { ViewId } from '../routes/route';

export type Tab = 'crew' | 'solo' | 'chat';

export type KeyAction =
  | { type: 'kill-switch' }
  | { type: 'pause-resume' }
  | { type: 'palette' }
  | { type: 'focus-prompt' }
  | { type: 'pending-card' }
  | { type: 'new-session' }
  | { type: 'toggle-agents' }
  | { type: 'settings' }
  | { type: 'shortcuts' }
  | { type: 'tab'; tab: Tab }
  | { type: 'cycle-mode' }
  | { type: 'home' }
  | { type: 'session'; step: 1 | -1 };

/** Where keyboard focus is, as far as the global keys care. */
export type FocusPlace = 'prompt' | 'body' | 'editable' | 'sidebar' | 'other';

export interface KeyInput {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  defaultPrevented: boolean;
}

export interface KeyContext {
  detached: boolean;
  view: ViewId;
  focus: FocusPlace;
  /** whether the shortcuts of one character key act (a screen reader's own keys may clash); default on */
  singleKeys?: boolean;
}

const DETACHED_MOD_KEYS = new Set(['k', 'p', 'l', '/', '.', '>']);
const TABS: Readonly<Record<string, Tab>> = { 1: 'crew', 2: 'solo', 3: 'chat' };
const QUIET_VIEWS: ReadonlySet<ViewId> = new Set(['settings', 'code', 'design', 'setup', 'appearance']);

function with_modifier(e: KeyInput, key: string, detached: boolean): KeyAction | null {
  if (detached && !DETACHED_MOD_KEYS.has(key) && e.code !== 'Period') return null;
  if (key === '.' || key === '>' || e.code === 'Period') return { type: e.shiftKey ? 'kill-switch' : 'pause-resume' };
  if (key === 'l' && e.shiftKey && !e.altKey) return { type: 'pending-card' };
  if (e.shiftKey || e.altKey) return null;
  if (key === 'k' || key === 'p') return { type: 'palette' };
  if (key === 'l') return { type: 'focus-prompt' };
  if (key === 'n') return { type: 'new-session' };
  if (key === 'm') return { type: 'toggle-agents' };
  if (key === ',') return { type: 'settings' };
  if (key === '/') return { type: 'shortcuts' };
  const tab = TABS[key];
  return tab ? { type: 'tab', tab } : null;
}

/** What one keydown on the window does; null leaves it to the page. */
export function global_key_action(e: KeyInput, ctx: KeyContext): KeyAction | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  // Keys with Ctrl or Cmd never fall through to the single-key rules below.
  if (e.ctrlKey || e.metaKey) return with_modifier(e, key, ctx.detached);
  if (key === 'Tab' && e.shiftKey && !e.altKey && (ctx.focus === 'prompt' || ctx.focus === 'body')) return { type: 'cycle-mode' };
  if (ctx.focus === 'editable' || ctx.focus === 'prompt' || e.altKey || e.defaultPrevented) return null;
  const singleKeys = ctx.singleKeys !== false;
  if (key === '/' && !e.shiftKey) return singleKeys ? { type: 'palette' } : null;
  if (ctx.detached) return null;
  if (key === 'Escape') return ctx.view === 'conversation' ? null : { type: 'home' };
  if (QUIET_VIEWS.has(ctx.view)) return null;
  if ((singleKeys && key === 'j') || (key === 'ArrowDown' && ctx.focus === 'sidebar')) return { type: 'session', step: 1 };
  if ((singleKeys && key === 'k') || (key === 'ArrowUp' && ctx.focus === 'sidebar')) return { type: 'session', step: -1 };
  return null;
}

/** The session J or K opens: the next or previous in order, the first when none is open; no wrapping. */
export function step_session(ids: readonly string[], current: string | null, step: 1 | -1): string | null {
  if (ids.length === 0) return null;
  const at = current === null ? -1 : ids.indexOf(current);
  if (at < 0) return ids[0] ?? null;
  return ids[at + step] ?? null;
}

/** Classifies the focused element: the prompt box, the page itself, a text field, the sidebar, or elsewhere. */
export function focus_place(element: Element | null): FocusPlace {
  if (!element || element === document.body || element === document.documentElement) return 'body';
  if (element.closest('[data-vantrel-prompt]')) return 'prompt';
  const tag = element.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || (element as HTMLElement).isContentEditable || element.closest('[contenteditable="true"]')) {
    return 'editable';
  }
  if (element.closest('[data-vantrel-sidebar]')) return 'sidebar';
  return 'other';
}
