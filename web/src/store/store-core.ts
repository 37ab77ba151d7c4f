import { event_task_id, merge_by_seq, replay_task_events, STREAM_ERROR, version_mismatch } from '../api';
import type { SupervisorEvent, TaskDetail } from '../model/records';
import { api_status, error_text, has_operation, operation, schema_issues, type MethodName, type StoreClient } from './client';
import { apply_batch, EventBatch } from './event-batch';
import { forget_patch, merge_task_list, newer_local } from './merge';
import { react, type ReactionHost, type RefreshKey } from './reactions';
import {
  AUTOMATION_RUNS_LIMIT,
  DEFAULT_OPTIONS,
  EVENTS_PER_STREAM,
  HEALTH_DEADLINE_MS,
  IMAGE_POLL_MS,
  INITIAL_STATE,
  POLLING_IMAGE_PHASES,
  RECENT_TASKS,
  type ImageStatus,
  type StoreOptions,
  type StoreState,
} from './state';

type Timer = ReturnType<typeof setTimeout>;
const ignore = () => {};

// A deadline that fires this much later than it was set for had the page itself held (a long
// render in a slow engine): the answer may be waiting behind it, so it gets its time once more.
const HELD_PAGE_MS = 1000;

// A Supervisor slow past one heartbeat's deadline (a busy machine) is still there: only this many
// missed in a row show it as offline, since going offline disables the screen and takes the focus
// and the keys from the field being typed in.
const MISSED_BEATS_OFFLINE = 2;

class MissedBeat extends Error {
  override name = 'TimeoutError';
}

function with_deadline<T>(promise: Promise<T>, ms: number): Promise<T> {
  let timer: Timer | undefined;
  const deadline = new Promise<never>((_, reject) => {
    const arm = (due: number, again: boolean) => {
      timer = setTimeout(() => {
        if (again && Date.now() - due > HELD_PAGE_MS) return arm(Date.now() + ms, false);
        reject(new MissedBeat(`The Supervisor did not answer within ${ms / 1000} s`));
      }, due - Date.now());
    };
    arm(Date.now() + ms, true);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

/**
 * The connection, the event stream and the shared lists. Actions live in the
 * subclass; everything here runs on the page's one event loop.
 */
export class StoreCore implements ReactionHost {
  protected readonly client: StoreClient;
  protected readonly options: Required<StoreOptions>;
  private state: StoreState = INITIAL_STATE;
  private readonly listeners = new Set<() => void>();
  private running = false;
  private attempt = 0;
  private retryDelay: number;
  private missedBeats = 0;
  private retryTimer: Timer | null = null;
  private heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  private imageTimer: Timer | null = null;
  private stream: { close(): void } | null = null;
  private streamCount = 0;
  private streamSince = 0;
  private streamFresh = false;
  private lastSeq = 0;
  private supervisorVersion: string | null = null;
  private readonly batch = new EventBatch(() => this.flush());
  private readonly debounces = new Map<string, Timer>();
  private readonly replayed = new Set<string>();
  private recent: string[] = [];

  constructor(client: StoreClient, options: StoreOptions = {}) {
    this.client = client;
    this.options = { ...DEFAULT_OPTIONS, ...options };
    this.retryDelay = this.options.retryMs;
  }

  getState = (): StoreState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set(patch: Partial<StoreState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener();
  }

  protected op<K extends MethodName>(name: K): NonNullable<StoreClient[K]> {
    return operation(this.client, name);
  }

  protected has(name: MethodName): boolean {
    return has_operation(this.client, name);
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    void this.connect();
  }

  stop(): void {
    this.running = false;
    this.stopHeartbeat();
    this.closeStream();
    for (const t of [this.retryTimer, this.imageTimer]) if (t) clearTimeout(t);
    this.retryTimer = this.imageTimer = null;
    this.batch.cancel();
    for (const t of this.debounces.values()) clearTimeout(t);
    this.debounces.clear();
  }

  retryNow(): Promise<void> {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    return this.connect();
  }

  // ---- connecting ----

  protected async connect(): Promise<void> {
    if (!this.running) return;
    const attempt = ++this.attempt;
    const current = () => attempt === this.attempt && this.running;
    try {
      const listed = this.op('listTasks')();
      // The session list needs the tasks alone: drawn as they come, not with the last of the ten replies.
      listed.then(
        (reply) => {
          if (current() && this.state.status !== 'online') this.set({ tasks: merge_task_list(this.state.tasks, reply.tasks) });
        },
        ignore,
      );
      const [tasks, approvals, windows, endpoints, repos, qualifications, killSwitch, workers, preset, roster] =
        await Promise.all([
          listed,
          this.op('listApprovals')(),
          this.op('listWindows')(),
          this.op('listEndpoints')(),
          this.op('listRepos')(),
          this.op('listQualifications')(),
          this.op('getKillSwitch')(),
          this.op('listWorkers')(),
          this.op('getPreset')(),
          this.op('listRoster')().catch(() => null),
        ]);
      if (!current()) return;
      const s = this.state;
      this.set({
        tasks: merge_task_list(s.tasks, tasks.tasks),
        approvals: approvals.approvals,
        windows: windows.windows,
        parkedTasks: windows.parkedTasks,
        endpoints: endpoints.endpoints,
        repos: repos.repos.map((r: { name: string }) => r.name),
        qualifications: qualifications.qualifications,
        killSwitch,
        workers,
        preset: preset?.preset ?? null,
        roster,
        spendVersion: s.spendVersion + 1,
      });
      await this.reloadDetails();
      if (!current()) return;
      this.loadBackground();
    } catch (error) {
      if (current()) this.goOffline(await this.explain(error));
      return;
    }
    this.retryDelay = this.options.retryMs;
    this.set({ status: 'online', error: null, retryAt: null });
    void this.loadImages();
    this.openStream();
    this.startHeartbeat();
  }

  /** Why the store is offline, in the words shown to the user. */
  protected async explain(error: unknown): Promise<string> {
    const issues = schema_issues(error);
    if (issues && this.options.appVersion) {
      // A reply that no longer fits is most often a Supervisor of another release.
      const health = await this.op('health')().catch(() => null);
      const mismatch = version_mismatch(this.options.appVersion, health?.version);
      if (mismatch) {
        console.warn(`Supervisor replies do not fit: ${issues.map((i) => i.path.join('.') || '(root)').join(', ')}`);
        return mismatch.message;
      }
    }
    return error_text(error, this.options.unreachableMessage);
  }

  // A detail deleted while the page was away must not keep the store offline.
  private async reloadDetails(): Promise<void> {
    const gone: string[] = [];
    await Promise.all(
      Object.keys(this.state.details).map((id) =>
        this.loadDetail(id).catch((error: unknown) => {
          const status = api_status(error);
          if (status === 404) gone.push(id);
          else if (status === null || status >= 500) throw error;
        }),
      ),
    );
    if (gone.length) this.forgetTasks(gone);
  }

  private loadBackground(): void {
    const s = this.state;
    if (s.automations !== null) this.loadAutomations().catch(ignore);
    this.loadPresets().catch(ignore);
    if (s.mailboxes !== null) this.loadMailboxes().catch(ignore);
    this.refreshInboxDismissals().catch(ignore);
    for (const name of Object.keys(s.automationRuns)) this.loadAutomationRuns(name).catch(ignore);
  }

  private goOffline(text: string): void {
    this.missedBeats = 0;
    this.stopHeartbeat();
    this.closeStream();
    if (!this.running) return;
    const delay = this.retryDelay;
    this.retryDelay = Math.min(2 * delay, this.options.maxRetryMs);
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.connect();
    }, delay);
    this.set({ status: 'offline', error: text, retryAt: Date.now() + delay });
  }

  // ---- heartbeat and images ----

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.heartbeatTimer = setInterval(() => void this.heartbeat(), this.options.heartbeatMs);
  }

  private stopHeartbeat(): void {
    if (this.heartbeatTimer) clearInterval(this.heartbeatTimer);
    this.heartbeatTimer = null;
  }

  protected async heartbeat(): Promise<void> {
    let health: { version?: string };
    try {
      // A hung Supervisor must show as offline, not as online with nothing answering.
      health = await with_deadline(this.op('health')(), HEALTH_DEADLINE_MS);
    } catch (error) {
      const status = api_status(error);
      if (this.state.status !== 'online' || !(status === null || status === 502 || status === 503)) return;
      if (error instanceof MissedBeat && ++this.missedBeats < MISSED_BEATS_OFFLINE) return;
      this.goOffline(await this.explain(error));
      return;
    }
    this.missedBeats = 0;
    if (!this.running || this.state.status !== 'online') return;
    const version = health.version ?? null;
    const restarted = this.supervisorVersion !== null && version !== this.supervisorVersion;
    this.supervisorVersion = version;
    if (restarted) {
      // Another Supervisor numbers its events afresh.
      this.startOver();
      this.openStream();
    }
    const images = this.state.images;
    if (!images || !POLLING_IMAGE_PHASES.has(images.phase)) void this.loadImages();
    if (!this.stream) this.openStream();
  }

  private cancelImagePoll(): void {
    if (this.imageTimer) clearTimeout(this.imageTimer);
    this.imageTimer = null;
  }

  private pollImages(status: ImageStatus): void {
    if (POLLING_IMAGE_PHASES.has(status.phase)) {
      this.imageTimer = setTimeout(() => void this.loadImages(), IMAGE_POLL_MS);
    }
  }

  protected async loadImages(): Promise<void> {
    this.cancelImagePoll();
    if (!this.running || !this.has('imageStatus')) return;
    try {
      const images: ImageStatus = await this.op('imageStatus')();
      this.set({ images });
      this.cancelImagePoll();
      this.pollImages(images);
    } catch {
      // the next heartbeat tries again
    }
  }

  trackImages(status: ImageStatus): void {
    this.set({ images: status });
    this.cancelImagePoll();
    this.pollImages(status);
  }

  // ---- the event stream ----

  private openStream(): void {
    this.closeStream();
    this.streamCount = 0;
    this.streamSince = this.lastSeq;
    this.streamFresh = true;
    const handle = this.client.subscribe({
      since: this.lastSeq,
      onOpen: () => {
        if (this.stream === handle) this.set({ streaming: true });
      },
      onEvent: (ev) => {
        if (this.stream === handle) this.handleEvent(ev);
      },
      onLive: (message) => {
        if (this.stream !== handle) return;
        this.batch.addLive(message);
      },
      onError: (error) => {
        if (this.stream !== handle || error.message !== STREAM_ERROR) return;
        this.closeStream();
        void this.heartbeat();
      },
    });
    this.stream = handle;
  }

  private closeStream(): void {
    if (!this.stream) return;
    const handle = this.stream;
    this.stream = null;
    handle.close();
    if (this.state.streaming) this.set({ streaming: false });
  }

  private handleEvent(ev: SupervisorEvent): void {
    if (this.streamFresh) {
      this.streamFresh = false;
      // The stream starts at or below where we asked: the Supervisor's numbering restarted.
      if (this.streamSince > 0 && ev.seq <= this.streamSince) this.startOver();
    }
    this.streamCount++;
    if (ev.seq > this.lastSeq) {
      // events were missed (a replay that no longer reaches back, one that did not read): the
      // records applied from events may be stale
      if (this.lastSeq > 0 && ev.seq > this.lastSeq + 1) this.refresh('approvals');
      this.lastSeq = ev.seq;
      const taskId = event_task_id(ev) ?? null;
      if (taskId) this.batch.addEvent(taskId, ev);
      react(this, ev, taskId);
    }
    if (this.streamCount >= EVENTS_PER_STREAM && this.stream) this.openStream();
  }

  /** The numbering restarted: events are taken from the first again, and what they applied is read afresh. */
  private startOver(): void {
    this.lastSeq = 0;
    this.refresh('approvals');
  }

  private keepsEvents(taskId: string): boolean {
    return taskId in this.state.details || this.recent.includes(taskId);
  }

  protected flush(): void {
    const batch = this.batch.take();
    if (!batch) return;
    const patch = apply_batch(this.state, batch, (id) => this.keepsEvents(id));
    if (patch) this.set(patch);
  }

  // ---- refreshes ----

  private debounce(key: string, job: () => Promise<unknown>): void {
    const held = this.debounces.get(key);
    if (held) clearTimeout(held);
    this.debounces.set(
      key,
      setTimeout(() => {
        this.debounces.delete(key);
        job().catch(ignore);
      }, this.options.debounceMs),
    );
  }

  refresh(key: RefreshKey): void {
    const jobs: Record<RefreshKey, () => Promise<unknown>> = {
      tasks: () => this.refreshTasks(),
      approvals: () => this.refreshApprovals(),
      workers: () => this.refreshWorkers(),
      windows: () => this.refreshWindows(),
      endpoints: () => this.refreshEndpoints(),
      automations: () => this.loadAutomations(),
      inbox: () => this.refreshInboxDismissals(),
    };
    this.debounce(key, jobs[key]);
  }

  refreshDetail(taskId: string): void {
    if (taskId in this.state.details) this.debounce(`task:${taskId}`, () => this.loadDetail(taskId));
  }

  reloadPresets(): void {
    this.loadPresets().catch(ignore);
  }

  async refreshTasks(): Promise<void> {
    const reply = await this.op('listTasks')();
    this.set({ tasks: merge_task_list(this.state.tasks, reply.tasks) });
  }

  async refreshApprovals(): Promise<void> {
    this.set({ approvals: (await this.op('listApprovals')()).approvals });
  }

  async refreshWindows(): Promise<void> {
    const reply = await this.op('listWindows')();
    this.set({ windows: reply.windows, parkedTasks: reply.parkedTasks });
  }

  async refreshEndpoints(): Promise<void> {
    const [endpoints, qualifications] = await Promise.all([this.op('listEndpoints')(), this.op('listQualifications')()]);
    this.set({ endpoints: endpoints.endpoints, qualifications: qualifications.qualifications });
  }

  /** Bumped by each answer that sets the workers: a list asked for before one of them is older. */
  protected workersWrites = 0;

  async refreshWorkers(): Promise<void> {
    const asked = this.workersWrites;
    const workers = await this.op('listWorkers')();
    // A pause or resume answered meanwhile is newer: the list read before it would undo it on screen.
    if (workers && asked === this.workersWrites) this.set({ workers });
  }

  async refreshRepos(): Promise<void> {
    const reply = await this.op('listRepos')();
    this.set({ repos: reply.repos.map((r: { name: string }) => r.name) });
  }

  async refreshInboxDismissals(): Promise<void> {
    if (!this.has('listInboxDismissals')) return;
    this.set({ inboxDismissals: (await this.op('listInboxDismissals')()).dismissals });
  }

  async loadPresets(): Promise<StoreState['presets']> {
    if (!this.has('listPresets')) return null;
    const presets = await this.op('listPresets')();
    this.set({ presets });
    return presets;
  }

  async loadAutomations(): Promise<void> {
    if (!this.has('listAutomations')) return this.set({ automations: null });
    this.set({ automations: (await this.op('listAutomations')()).automations });
  }

  async loadMailboxes(): Promise<void> {
    if (!this.has('listMailboxes')) return this.set({ mailboxes: null });
    this.set({ mailboxes: (await this.op('listMailboxes')()).mailboxes });
  }

  async loadAutomationRuns(name: string): Promise<void> {
    const reply = await this.op('listAutomationRuns')({ automation: name, all: true, limit: AUTOMATION_RUNS_LIMIT });
    this.set({ automationRuns: { ...this.state.automationRuns, [name]: reply.runs } });
  }

  // ---- one task ----

  async loadDetail(id: string): Promise<TaskDetail> {
    const reply: TaskDetail = await this.op('getTask')(id);
    const s = this.state;
    const held = s.details[id]?.task ?? s.tasks.find((t) => t.id === id);
    const task = newer_local(held, reply.task);
    const detail = task === reply.task ? reply : { ...reply, task };
    this.set({ details: { ...this.state.details, [id]: detail } });
    return detail;
  }

  async loadTask(id: string): Promise<void> {
    this.noteRecent(id);
    const replay = this.replayed.has(id) ? null : this.replay(id);
    await this.loadDetail(id);
    await replay;
  }

  private async replay(id: string): Promise<void> {
    this.replayed.add(id);
    let collected: readonly SupervisorEvent[];
    try {
      collected = await replay_task_events(this.op('listTaskEvents'), id);
    } catch {
      this.replayed.delete(id);
      return;
    }
    this.set({ events: { ...this.state.events, [id]: merge_by_seq(this.state.events[id] ?? [], collected) } });
  }

  /** A chat's streamed reply arrives under the chat's id: keep it like a task opened lately. */
  followChat(chatId: string): void {
    this.noteRecent(chatId);
  }

  // Only tasks held or opened lately keep their events, so a page that runs for days stays small.
  private noteRecent(id: string): void {
    this.recent = [id, ...this.recent.filter((r) => r !== id)];
    const dropped = this.recent.splice(RECENT_TASKS).filter((r) => !(r in this.state.details));
    if (dropped.length === 0) return;
    for (const r of dropped) this.replayed.delete(r);
    const s = this.state;
    const drop = <V>(map: Readonly<Record<string, V>>) =>
      Object.fromEntries(Object.entries(map).filter(([k]) => !dropped.includes(k)));
    this.set({ events: drop(s.events), live: drop(s.live) });
  }

  forgetTasks(ids: readonly string[]): void {
    if (ids.length === 0) return;
    for (const id of ids) {
      this.replayed.delete(id);
      const t = this.debounces.get(`task:${id}`);
      if (t) clearTimeout(t);
      this.debounces.delete(`task:${id}`);
    }
    this.recent = this.recent.filter((r) => !ids.includes(r));
    this.set(forget_patch(this.state, ids));
  }
}
