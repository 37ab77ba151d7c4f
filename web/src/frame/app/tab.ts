import { endpoints_besides_claude, setup_progress, should_open_setup } from '../../settings/setup/setup-progress';
import { task_session_id, type Task } from '../../api/records/task';
import { tab_of_task } from '../../model/crew/progress';
import { read_local, write_local } from '../../store/local-storage';
import type { Route } from '../routes/route';
import type { Tab } from './global-keys';

export const TAB_KEY = 'vantrel.tab';

/** The stored tab; "chat" is never restored, the crew tab stands in for it. */
export function read_tab(): Tab {
  return read_local(TAB_KEY) === 'solo' ? 'solo' : 'crew';
}

export function write_tab(tab: Tab): void {
  write_local(TAB_KEY, tab);
}

/** A session is crew work when its first turn has a crew that did not go solo (the sidebar's rule). */
export function session_tab(tasks: readonly Task[], sessionId: string): 'crew' | 'solo' {
  const turn = tasks.find((t) => task_session_id(t) === sessionId);
  return turn ? tab_of_task(turn, tasks) : 'solo';
}

/** The tab a route shows: its chat or its task's session, else the stored one. */
export function tab_for_route(route: Route, tasks: readonly Task[], stored: Tab): Tab {
  if (route.view === 'conversation' && route.chat) return 'chat';
  if (route.view === 'conversation' && route.taskId) {
    const task = tasks.find((t) => t.id === route.taskId);
    return session_tab(tasks, task ? task_session_id(task) : route.taskId);
  }
  return stored;
}

/** The session keys of a tab, newest first, for J and K. */
export function session_order(tasks: readonly Task[], tab: Tab): string[] {
  const seen = new Set<string>();
  const order: string[] = [];
  const newest = [...tasks].sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  for (const task of newest) {
    const id = task_session_id(task);
    if (seen.has(id)) continue;
    seen.add(id);
    if (tab === 'chat' || session_tab(tasks, id) === tab) order.push(id);
  }
  return tab === 'chat' ? [] : order;
}

/** Whether the setup guide is closed for good: dismissed, or every step done or skipped. */
export function setup_settled(): boolean {
  return !should_open_setup(0, setup_progress());
}

/** A new installation (only the "claude" endpoint) lands on the setup guide once. */
export function should_redirect_to_setup(route: Route, endpointNames: readonly string[], settled: boolean): boolean {
  const home = route.view === 'conversation' && !route.taskId && !route.chat;
  return home && !route.window && !settled && should_open_setup(endpoints_besides_claude(endpointNames), setup_progress());
}
