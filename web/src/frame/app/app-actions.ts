import { task_session_id, type Task } from '../../api/records/task';
import { focus_pending_card, focus_prompt_box } from '../../conversation/cards';
import { focus_view_heading } from '../../ui';
import type { Route } from '../routes/route';

/** The conversation a screen was opened from, or home. */
export function open_conversation(route: Route): Route {
  return { view: 'conversation', taskId: route.taskId ?? null };
}

/** From the agents view back to the conversation, from anywhere else to the agents view. */
export function toggle_agents(route: Route): Route {
  return route.view === 'agents' ? open_conversation(route) : { view: 'agents', taskId: route.taskId ?? null };
}

/** The newest turn of a session, which is what opening a session shows. */
export function newest_turn(tasks: readonly Task[], sessionId: string): string {
  let best: Task | undefined;
  for (const task of tasks) {
    if (task_session_id(task) !== sessionId) continue;
    if (!best || (task.turn ?? 1) > (best.turn ?? 1)) best = task;
  }
  return best?.id ?? sessionId;
}

/** Opens `next` and takes the keyboard with the user: to its prompt box, or to its screen's heading. */
export function go_with_focus(go: (next: Route) => void, next: Route): void {
  go(next);
  if (next.view === 'conversation') focus_prompt();
  else focus_view(next.view);
}

/** The session's pending card, else the prompt box; after the navigation has rendered them. */
export function focus_card(): void {
  setTimeout(() => focus_pending_card() || document.querySelector<HTMLElement>('[data-vantrel-prompt]')?.focus(), 0);
}

// How long the prompt box of a screen still on its way (its chunk loading) is waited for.
const PROMPT_WAIT_MS = 3000;

/**
 * Puts the cursor in the prompt box once the navigation has drawn it: a screen fetched on first use
 * (the chat) draws its box some frames later. A focus the user moves meanwhile is left alone.
 */
export function focus_prompt(): void {
  const from = document.activeElement;
  const deadline = performance.now() + PROMPT_WAIT_MS;
  const attempt = () => {
    const now = document.activeElement;
    if (now && now !== from && now !== document.body) return;
    if (document.querySelector('[data-vantrel-prompt]')) return focus_prompt_box();
    if (performance.now() < deadline) requestAnimationFrame(attempt);
  };
  setTimeout(attempt, 0);
}


/**
 * After the route changed, or as the window opens: a focus that is nowhere (the control that had
 * it left the page with the screen behind, or nothing had it yet) goes to the screen shown, once it
 * is drawn: the prompt box of a conversation, else the view's heading. A focus anybody placed
 * meanwhile is left alone.
 */
export function settle_focus(view: Route['view'], waitMs = PROMPT_WAIT_MS): void {
  const deadline = performance.now() + waitMs;
  const attempt = () => {
    const now = document.activeElement;
    if (now && now !== document.body) return;
    const shown = document.querySelector('.app')?.getAttribute('data-view') === view;
    if (shown && view === 'conversation' && document.querySelector('[data-vantrel-prompt]')) return focus_prompt_box();
    if (shown && view !== 'conversation' && document.getElementById('main-view')?.querySelector('h1, h2')) return focus_view_heading();
    if (performance.now() < deadline) requestAnimationFrame(attempt);
    else if (shown) focus_view_heading();
  };
  requestAnimationFrame(attempt);
}

/**
 * After a key opened another screen: the focus goes to the new screen's heading once the frame shows
 * that screen, unless it is on that screen already (its element may have left with the screen
 * behind, or stayed in the sidebar, where Tab would not reach the new screen).
 */
export function focus_view(view: Route['view']): void {
  const deadline = performance.now() + PROMPT_WAIT_MS;
  const attempt = () => {
    if (document.querySelector('.app')?.getAttribute('data-view') === view) return focus_view_heading(true);
    if (performance.now() < deadline) requestAnimationFrame(attempt);
  };
  setTimeout(attempt, 0);
}
