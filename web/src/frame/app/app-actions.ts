import { task_session_id, type Task } from '../../api/records/task';
import { focus_pending_card } from '../../conversation/cards';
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

/** The session's pending card, else the prompt box; after the navigation has rendered them. */
export function focus_card(): void {
  setTimeout(() => focus_pending_card() || document.querySelector<HTMLElement>('[data-vantrel-prompt]')?.focus(), 0);
}

export function focus_prompt(): void {
  // After the navigation has rendered the composer.
  setTimeout(() => document.querySelector<HTMLElement>('[data-vantrel-prompt]')?.focus(), 0);
}

