import type { Automation } from '../api/records/automations';
import { crewPlanRecordSchema, type CrewPlanRecord } from '../api/records/crew';
import { read_report } from '../api/records/reports';
import type { Approval, Task } from '../model/records';
import { client_methods, type ApiMethods, type MethodName, type StoreClient } from './client';
import { replace_by, replace_task } from './merge';
import type { LastStateSnapshot } from './snapshot';
import { StoreCore } from './store-core';

const ignore = () => {};

/** The n-th argument of a client operation, as the screen gives it. */
type Arg<K extends MethodName, N extends number> = Parameters<NonNullable<StoreClient[K]>>[N];

/**
 * The app-wide store. Every action calls one operation and patches the state
 * only after it succeeded; its errors reach the caller unchanged.
 */
export class VantrelStore extends StoreCore {
  /** The client's named operations, for the screens' own calls (those without a state effect). */
  readonly api: ApiMethods = client_methods(this.client);
  private readonly contents = new Map<string, Promise<string>>();
  private readonly byteCache = new Map<string, Promise<Uint8Array>>();
  private readonly crewPlans = new Map<string, Promise<CrewPlanRecord | null>>();

  seed(snapshot: LastStateSnapshot): void {
    const s = this.getState();
    if (s.status === 'online' || s.tasks.length > 0) return;
    this.set({ tasks: snapshot.tasks, repos: snapshot.repos });
  }

  /** Whether the client offers an operation: a screen hides what this Supervisor cannot do. */
  readonly offers = (name: MethodName): boolean => this.has(name);

  artifactContent(id: string): Promise<string> {
    return this.cached(this.contents, id, () => this.op('artifactContent')(id));
  }

  artifactBytes(id: string): Promise<Uint8Array> {
    return this.cached(this.byteCache, id, () => this.op('artifactBytes')(id));
  }

  /** A crew plan artifact, parsed once and completed with the crew's identities; null when it does not read. */
  crewPlan(artifactId: string): Promise<CrewPlanRecord | null> {
    return this.cached(this.crewPlans, artifactId, async () => {
      const plan = read_report(crewPlanRecordSchema, await this.artifactContent(artifactId));
      return plan === null ? null : this.options.crewIdentities(plan);
    });
  }

  // One fetch per artifact for the page's life; a failure is forgotten so the next call retries.
  private cached<T>(cache: Map<string, Promise<T>>, id: string, load: () => Promise<T>): Promise<T> {
    const held = cache.get(id);
    if (held) return held;
    const pending = load();
    cache.set(id, pending);
    pending.catch(() => {
      if (cache.get(id) === pending) cache.delete(id);
    });
    return pending;
  }

  // ---- tasks ----

  private putTask(task: Task, addIfMissing: boolean): Task {
    this.set({ tasks: replace_task(this.getState().tasks, task, addIfMissing) });
    return task;
  }

  private addTask(task: Task): Task {
    if (this.getState().tasks.some((t) => t.id === task.id)) return task;
    this.set({ tasks: [task, ...this.getState().tasks] });
    return task;
  }

  private reloadIfHeld(id: string): void {
    if (id in this.getState().details) this.loadTask(id).catch(ignore);
  }

  async createTask(body: Arg<'createTask', 0>): Promise<Task> {
    return this.addTask(await this.op('createTask')(body));
  }

  async continueSession(id: string, body: Arg<'continueSession', 1>): Promise<Task> {
    return this.addTask(await this.op('continueSession')(id, body));
  }

  async forkSession(id: string, body: Arg<'forkSession', 1>): Promise<Task> {
    return this.addTask(await this.op('forkSession')(id, body));
  }

  async fixFinding(id: string, finding: number): Promise<Task> {
    return this.addTask(await this.op('fixFinding')(id, finding));
  }

  async setTaskKind(id: string, kind: 'code' | 'general', repo?: string): Promise<Task> {
    const body = repo === undefined ? { kind } : { kind, repo };
    return this.putTask(await this.op('setTaskKind')(id, body), true);
  }

  async cancelTask(id: string): Promise<Task> {
    return this.putTask(await this.op('cancelTask')(id), false);
  }

  private async pauseLike(name: 'pauseTask' | 'stopTask' | 'resumeTask', id: string): Promise<Task> {
    const task = this.putTask(await this.op(name)(id), false);
    this.reloadIfHeld(id);
    return task;
  }

  pauseTask(id: string): Promise<Task> {
    return this.pauseLike('pauseTask', id);
  }

  stopTask(id: string): Promise<Task> {
    return this.pauseLike('stopTask', id);
  }

  resumeTask(id: string): Promise<Task> {
    return this.pauseLike('resumeTask', id);
  }

  private afterAnswer(task: Task): Task {
    this.putTask(task, false);
    void Promise.all([this.refreshApprovals(), this.loadTask(task.id)]).catch(ignore);
    return task;
  }

  async answer(id: string, text: string): Promise<Task> {
    return this.afterAnswer(await this.op('answerTask')(id, text));
  }

  async crewTask(id: string, body: Arg<'crewTask', 1>): Promise<Task> {
    return this.afterAnswer(await this.op('crewTask')(id, body));
  }

  async raiseBudget(id: string, addUsd: number): Promise<Task> {
    const task = this.putTask(await this.op('raiseTaskBudget')(id, addUsd), false);
    this.set({ spendVersion: this.getState().spendVersion + 1 });
    this.reloadIfHeld(id);
    return task;
  }

  async decide(approval: Pick<Approval, 'id' | 'taskId'>, decision: Arg<'decideApproval', 1>): Promise<Approval> {
    const reply: Approval = await this.op('decideApproval')(approval.id, decision);
    this.set({ approvals: replace_by(this.getState().approvals, reply, (a) => a.id === reply.id, false) });
    this.loadTask(reply.taskId).catch(ignore);
    return reply;
  }

  steer(id: string, text: string, options: { when?: 'now' | 'after' } = {}): Promise<unknown> {
    return this.op('steerTask')(id, text, options.when === undefined ? {} : { when: options.when });
  }

  async cancelFollowUp(id: string, followUpId: string): Promise<void> {
    const { followUps } = await this.op('cancelFollowUp')(id, followUpId);
    const { [id]: _, ...rest } = this.getState().followUps;
    this.set({ followUps: followUps.length ? { ...rest, [id]: followUps } : rest });
  }

  // ---- sessions ----

  async deleteSession(id: string): Promise<void> {
    const reply: { taskIds: string[] } = await this.op('deleteSession')(id);
    this.forgetTasks(reply.taskIds);
  }

  async archiveSession(id: string): Promise<void> {
    await this.op('archiveSession')(id);
    const tasks = this.getState().tasks;
    this.set({ tasks: tasks.filter((t) => (t.sessionId ?? t.id) !== id) });
  }

  async unarchiveSession(id: string): Promise<void> {
    await this.op('unarchiveSession')(id);
    await this.refreshTasks();
  }

  async archivedSessions(): Promise<unknown[]> {
    return (await this.op('listSessions')({ archived: 'only' })).sessions;
  }

  async setSessionBypass(id: string, on: boolean, web?: boolean): Promise<void> {
    const session = await this.op('setSessionBypass')(id, on, ...(web === undefined ? [] : [web]));
    this.set({ bypassBySession: { ...this.getState().bypassBySession, [id]: session.bypass } });
  }

  async loadBypass(id: string): Promise<void> {
    try {
      const { session } = await this.op('getSession')(id);
      this.set({ bypassBySession: { ...this.getState().bypassBySession, [id]: session.bypass } });
    } catch {
      // shown as off until it loads
    }
  }

  private async refreshWhenTask(reply: { taskId?: string | null }): Promise<void> {
    if (reply.taskId) await this.refreshTasks().catch(ignore);
  }

  async setSessionGoal(id: string, body: Arg<'setSessionGoal', 1>): Promise<unknown> {
    const reply = await this.op('setSessionGoal')(id, body);
    await this.refreshWhenTask(reply);
    return reply;
  }

  async addSessionLoop(id: string, body: Arg<'addSessionLoop', 1>): Promise<unknown> {
    const reply = await this.op('addSessionLoop')(id, body);
    await this.refreshWhenTask(reply);
    return reply;
  }

  // ---- inbox ----

  async dismissInbox(refs: Arg<'dismissInbox', 0>): Promise<ReturnType<VantrelStore['getState']>['inboxDismissals']> {
    if (refs.length === 0) return this.getState().inboxDismissals;
    const { dismissals } = await this.op('dismissInbox')(refs);
    this.set({ inboxDismissals: dismissals });
    return dismissals;
  }

  async restoreInbox(refs: Arg<'restoreInbox', 0>): Promise<void> {
    this.set({ inboxDismissals: (await this.op('restoreInbox')(refs)).dismissals });
  }

  // ---- safety, workers and presets ----

  async engageKillSwitch(): Promise<void> {
    this.set({ killSwitch: await this.op('engageKillSwitch')() });
  }

  async releaseKillSwitch(): Promise<void> {
    this.set({ killSwitch: await this.op('releaseKillSwitch')() });
  }

  /** With a slot, that worker alone; without, every worker. */
  async pauseWorkers(slot?: number): Promise<void> {
    const workers = await (slot === undefined ? this.op('pauseAllWorkers')() : this.op('pauseWorker')(slot));
    this.workersWrites += 1;
    this.set({ workers });
  }

  async resumeWorkers(slot?: number): Promise<void> {
    const workers = await (slot === undefined ? this.op('resumeAllWorkers')() : this.op('resumeWorker')(slot));
    this.workersWrites += 1;
    this.set({ workers });
  }

  private async namedWorker(name: 'pauseNamedWorker' | 'resumeNamedWorker', id: string): Promise<void> {
    const worker = await this.op(name)(id);
    const roster = this.getState().roster;
    if (roster) {
      this.set({ roster: { ...roster, workers: replace_by(roster.workers, worker, (w) => w.id === worker.id, false) as typeof roster.workers } });
    }
  }

  pauseNamedWorker(id: string): Promise<void> {
    return this.namedWorker('pauseNamedWorker', id);
  }

  resumeNamedWorker(id: string): Promise<void> {
    return this.namedWorker('resumeNamedWorker', id);
  }

  async setPreset(name: string): Promise<void> {
    this.set({ preset: (await this.op('setPreset')(name)).preset });
  }

  async savePreset(preset: Arg<'savePreset', 1>): Promise<void> {
    this.set({ presets: await this.op('savePreset')(preset.name, preset) });
  }

  async deletePreset(name: string): Promise<void> {
    this.set({ presets: await this.op('deletePreset')(name) });
  }

  async qualify(ref: string): Promise<void> {
    const run = await this.op('qualifyModel')(ref);
    const list = this.getState().qualifications;
    if (!list.some((q) => q.id === run.id)) this.set({ qualifications: [run, ...list] });
  }

  async setChatModelThinking(body: Arg<'setChatModelThinking', 0>): Promise<void> {
    await this.op('setChatModelThinking')(body);
    this.set({ chatsVersion: this.getState().chatsVersion + 1 });
  }

  // ---- automations ----

  private async automation(name: 'pauseAutomation' | 'resumeAutomation', automation: string): Promise<void> {
    const reply: Automation = await this.op(name)(automation);
    const list = this.getState().automations;
    if (list) this.set({ automations: replace_by(list, reply, (a) => a.name === reply.name, true) });
  }

  pauseAutomation(name: string): Promise<void> {
    return this.automation('pauseAutomation', name);
  }

  resumeAutomation(name: string): Promise<void> {
    return this.automation('resumeAutomation', name);
  }
}
