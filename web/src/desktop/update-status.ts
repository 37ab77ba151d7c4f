import { is_record, shell_info, shell_json } from './shell';

export type UpdatePhase = 'idle' | 'checking' | 'available' | 'downloading' | 'waiting' | 'installing' | 'installed' | string;

export interface UpdateStatus {
  enabled: boolean;
  reason: string | null;
  current: string;
  os: string;
  channel: 'stable' | 'beta';
  check: boolean;
  checkHours: number;
  phase: UpdatePhase;
  lastChecked: number | null;
  update: { version: string; notes: string; publishedAt: number | null } | null;
  downloaded: number;
  total: number | null;
  busyTasks: number;
  error: { kind: string; message: string } | null;
  updatedFrom: string | null;
}

export type UpdateAction = 'check' | 'install' | 'cancel' | 'restart';
export type UpdateSettingsChange = { check: boolean } | { checkHours: 1 | 3 | 6 | 12 | 24 | 72 | 168 } | { channel: 'stable' | 'beta' };

export interface UpdateView {
  status: UpdateStatus | null;
  failure: string | null;
  snoozed: ReadonlySet<string>;
}

export interface UpdateTransport {
  get: () => Promise<unknown>;
  post: (sub: string, body?: unknown) => Promise<unknown>;
}

const is_status = (reply: unknown): reply is UpdateStatus => is_record(reply) && 'phase' in reply;
const message_of = (failure: unknown) => (failure instanceof Error ? failure.message : String(failure));

const FAST_PHASES = new Set(['checking', 'downloading', 'installing']);

/** How long until the next poll, by the phase kept. */
export function update_poll_delay(status: UpdateStatus | null): number {
  if (status && FAST_PHASES.has(status.phase)) return 500;
  if (status?.phase === 'waiting') return 5000;
  return 60_000;
}

const shell_transport: UpdateTransport = {
  get: () => shell_json('GET', '/update'),
  post: (sub, body) => shell_json('POST', `/update/${sub}`, body === undefined ? {} : { body }),
};

/** One per page: every view that shows update state reads this. */
export class UpdateStatusStore {
  private view: UpdateView = { status: null, failure: null, snoozed: new Set() };
  private listeners = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly transport: UpdateTransport = shell_transport,
    private readonly available: () => boolean = () => shell_info() !== null,
  ) {}

  getView = (): UpdateView => this.view;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1) void this.poll();
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0) this.cancelTimer();
    };
  };

  async poll(): Promise<void> {
    if (!this.available()) return;
    this.cancelTimer();
    try {
      const reply = await this.transport.get();
      if (is_status(reply)) this.patch({ status: reply });
    } catch {
      // a failed poll keeps what was known
    }
    if (this.listeners.size > 0) {
      this.cancelTimer();
      this.timer = setTimeout(() => void this.poll(), update_poll_delay(this.view.status));
    }
  }

  async act(action: UpdateAction): Promise<void> {
    if (!this.available()) return;
    try {
      const reply = await this.transport.post(action);
      this.patch(is_status(reply) ? { status: reply, failure: null } : { failure: null });
    } catch (failure) {
      this.patch({ failure: message_of(failure) });
    }
    await this.poll();
  }

  async configure(change: UpdateSettingsChange): Promise<void> {
    if (!this.available()) return;
    try {
      const reply = await this.transport.post('settings', change);
      this.patch(is_status(reply) ? { status: reply, failure: null } : { failure: null });
    } catch (failure) {
      this.patch({ failure: message_of(failure) });
    }
  }

  snooze(version: string): void {
    this.patch({ snoozed: new Set([...this.view.snoozed, version]) });
  }

  private cancelTimer() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private patch(change: Partial<UpdateView>) {
    this.view = { ...this.view, ...change };
    this.listeners.forEach((listener) => listener());
  }
}

export const update_status_store = new UpdateStatusStore();
