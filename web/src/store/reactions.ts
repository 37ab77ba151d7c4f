import type { EventOf } from '../api/events/event';
import type { SupervisorEvent, Task } from '../model/records';
import { apply_approval, insert_qualification, insert_run, later } from './merge';
import type { Automation, StoreState } from './state';

export type RefreshKey = 'tasks' | 'approvals' | 'workers' | 'windows' | 'endpoints' | 'automations' | 'inbox';

/** What a reaction may do to the store. */
export interface ReactionHost {
  getState(): StoreState;
  set(patch: Partial<StoreState>): void;
  refresh(key: RefreshKey): void;
  /** Debounced reload of the task's detail, only while that detail is held. */
  refreshDetail(taskId: string): void;
  forgetTasks(ids: readonly string[]): void;
  reloadPresets(): void;
}

const MAX_NOTICES = 20;
const RECENT_RUNS = 5;

/** A state change applies unless the copy held was updated after the event. */
function patch_state(task: Task, ev: EventOf<'task.state_changed'>): Task {
  if (later(task.updatedAt, ev.at)) return task;
  return { ...task, state: ev.data.to, stateReason: ev.data.reason, updatedAt: ev.at };
}

function patch_task(host: ReactionHost, taskId: string, change: (t: Task) => Task): void {
  const s = host.getState();
  const at = s.tasks.findIndex((t) => t.id === taskId);
  const patch: Partial<StoreState> = {};
  if (at >= 0) {
    const next = change(s.tasks[at] as Task);
    if (next !== s.tasks[at]) patch.tasks = s.tasks.map((t, i) => (i === at ? next : t));
  }
  const detail = s.details[taskId];
  if (detail) {
    const next = change(detail.task);
    if (next !== detail.task) patch.details = { ...s.details, [taskId]: { ...detail, task: next } };
  }
  if (patch.tasks || patch.details) host.set(patch);
}

function bump(host: ReactionHost, key: 'spendVersion' | 'ticketsVersion' | 'chatsVersion' | 'businessLevelVersion') {
  host.set({ [key]: host.getState()[key] + 1 });
}

function patch_automation(host: ReactionHost, name: string, change: (a: Automation) => Automation): void {
  const list = host.getState().automations;
  if (!list) return;
  host.set({ automations: list.map((a) => (a.name === name ? change(a) : a)) });
}

function on_run(host: ReactionHost, ev: EventOf<'automation.run'>): void {
  const run = ev.data.run;
  patch_automation(host, run.automation, (a) => ({
    ...a,
    lastRunAt: a.lastRunAt !== null && a.lastRunAt > run.createdAt ? a.lastRunAt : run.createdAt,
    recentRuns:
      run.status === 'not_matched'
        ? a.recentRuns.filter((r) => r.id !== run.id)
        : insert_run(a.recentRuns, run, RECENT_RUNS),
  }));
  const held = host.getState().automationRuns[run.automation];
  if (held) host.set({ automationRuns: { ...host.getState().automationRuns, [run.automation]: insert_run(held, run) } });
}

/** The store's immediate reaction to one event; `taskId` is the task it belongs to. */
export function react(host: ReactionHost, ev: SupervisorEvent, taskId: string | null): void {
  const detail = () => taskId && host.refreshDetail(taskId);
  switch (ev.type) {
    case 'task.created':
    case 'task.updated':
      host.refresh('tasks');
      detail();
      return;
    case 'task.state_changed':
      patch_task(host, ev.data.taskId, (t) => patch_state(t, ev));
      host.refresh('tasks');
      detail();
      if (host.getState().workers !== null) host.refresh('workers');
      return;
    case 'step.finished':
      bump(host, 'spendVersion');
      detail();
      return;
    case 'step.started':
    case 'artifact.added':
      detail();
      return;
    case 'approval.requested':
    case 'approval.decided':
      // an event that did not read never gets here: its number is missing, and a gap refetches
      host.set({ approvals: apply_approval(host.getState().approvals, ev.data.approval) });
      detail();
      return;
    case 'window.changed': {
      const w = ev.data.window;
      host.set({ windows: [...host.getState().windows.filter((x) => x.endpoint !== w.endpoint), w] });
      host.refresh('windows');
      return;
    }
    case 'endpoint.qualified':
      host.set({ qualifications: insert_qualification(host.getState().qualifications, ev.data.qualification) });
      return;
    case 'budget.threshold':
      bump(host, 'spendVersion');
      return;
    case 'endpoint.health': {
      const { endpoint, health } = ev.data;
      host.set({ endpoints: host.getState().endpoints.map((e) => (e.name === endpoint ? { ...e, health } : e)) });
      return;
    }
    case 'endpoint.removed': {
      const name = ev.data.endpoint;
      const s = host.getState();
      host.set({
        endpoints: s.endpoints.filter((e) => e.name !== name),
        qualifications: s.qualifications.filter((q) => !q.ref.startsWith(`${name}:`)),
      });
      host.refresh('endpoints');
      return;
    }
    case 'killswitch.changed':
      host.set({ killSwitch: ev.data.state });
      return;
    case 'workers.changed':
      host.set({ workers: ev.data.state });
      return;
    case 'roster.changed':
      host.set({ roster: ev.data.roster });
      return;
    case 'preset.changed':
      host.set({ preset: ev.data.preset });
      host.reloadPresets();
      return;
    case 'task.paused':
    case 'task.resumed': {
      const pausedAt = ev.type === 'task.paused' ? ev.at : null;
      patch_task(host, ev.data.taskId, (t) => ({ ...t, pausedAt }));
      host.refresh('tasks');
      detail();
      return;
    }
    case 'task.follow_ups': {
      const { taskId: id, followUps } = ev.data;
      const { [id]: _, ...rest } = host.getState().followUps;
      host.set({ followUps: followUps.length ? { ...rest, [id]: followUps } : rest });
      return;
    }
    case 'automation.run':
      on_run(host, ev);
      return;
    case 'automation.changed': {
      const paused = ev.data.change === 'paused';
      patch_automation(host, ev.data.automation, (a) => ({
        ...a,
        paused,
        pauseReason: paused ? ev.data.reason : null,
        pausedAt: paused ? ev.at : null,
        pausedBy: paused ? ev.data.by : null,
      }));
      host.refresh('automations');
      return;
    }
    case 'automation.notice': {
      const notices = host.getState().automationNotices;
      if (notices.some((n) => n.seq === ev.seq)) return;
      const notice = { seq: ev.seq, at: ev.at, ...ev.data };
      host.set({ automationNotices: [notice, ...notices].sort((a, b) => b.seq - a.seq).slice(0, MAX_NOTICES) });
      return;
    }
    case 'business.approval_level':
      bump(host, 'businessLevelVersion');
      return;
    case 'ticket.changed':
      bump(host, 'ticketsVersion');
      return;
    case 'chat.changed':
      bump(host, 'chatsVersion');
      return;
    case 'session.deleted':
      host.forgetTasks(ev.data.taskIds);
      host.refresh('tasks');
      host.refresh('approvals');
      return;
    case 'session.archived':
      host.refresh('tasks');
      return;
    case 'inbox.changed':
      host.refresh('inbox');
      return;
    default:
      // Kept in the task's events only.
      return;
  }
}
