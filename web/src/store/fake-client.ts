import type { LiveMessage, SupervisorEvent } from '../model/records';
import type { StoreClient, StreamOptions } from './client';

// A scriptable fake of the API client for the store's tests.

type Impl = (...args: never[]) => unknown;

export interface FakeStream {
  options: StreamOptions;
  closed: boolean;
  open(): void;
  event(ev: SupervisorEvent): void;
  live(message: LiveMessage): void;
  fail(message?: string): void;
}

export const KILL_SWITCH = { engaged: false, engagedAt: null, by: null, removing: false };
export const WORKERS = { workers: [{ slot: 1, paused: false, taskId: null }], allPaused: false };

const DEFAULTS: Record<string, Impl> = {
  listTasks: () => ({ tasks: [] }),
  listApprovals: () => ({ approvals: [] }),
  listWindows: () => ({ windows: [], parkedTasks: 0 }),
  listEndpoints: () => ({ endpoints: [] }),
  listRepos: () => ({ repos: [{ name: 'app' }] }),
  listQualifications: () => ({ qualifications: [] }),
  getKillSwitch: () => KILL_SWITCH,
  listWorkers: () => WORKERS,
  getPreset: () => ({ preset: 'balanced' }),
  listRoster: () => ({ workers: [], types: [], problems: [] }),
  listPresets: () => ({ active: 'balanced', presets: [] }),
  listInboxDismissals: () => ({ dismissals: [] }),
  health: () => ({ ok: true, version: '1.0.0' }),
  imageStatus: () => ({ phase: 'ready' }),
  listTaskEvents: () => ({ events: [] }),
};

export interface FakeClient extends StoreClient {
  calls: [string, unknown[]][];
  streams: FakeStream[];
  /** Replaces one operation's behaviour; a thrown value becomes a rejection. */
  on(name: string, impl: Impl): void;
  count(name: string): number;
  last(): FakeStream;
}

export function fake_client(impls: Record<string, Impl> = {}, omit: readonly string[] = []): FakeClient {
  const behaviour: Record<string, Impl> = { ...DEFAULTS, ...impls };
  for (const name of omit) delete behaviour[name];
  const calls: [string, unknown[]][] = [];
  const streams: FakeStream[] = [];
  const client = {
    calls,
    streams,
    on(name: string, impl: Impl) {
      behaviour[name] = impl;
      install(name);
    },
    count: (name: string) => calls.filter(([n]) => n === name).length,
    last: () => streams[streams.length - 1] as FakeStream,
    subscribe(options: StreamOptions) {
      const stream: FakeStream = {
        options,
        closed: false,
        open: () => options.onOpen?.(),
        event: (ev) => options.onEvent(ev),
        live: (m) => options.onLive?.(m),
        fail: (message = 'Event stream error') => options.onError?.(new Error(message)),
      };
      streams.push(stream);
      return {
        close() {
          stream.closed = true;
        },
      };
    },
    call: (operation: unknown, args?: unknown) => {
      calls.push(['call', [operation, args]]);
      return Promise.resolve(null);
    },
  } as FakeClient & Record<string, unknown>;
  function install(name: string) {
    client[name] = (...args: unknown[]) => {
      calls.push([name, args]);
      return Promise.resolve().then(() => (behaviour[name] as (...a: unknown[]) => unknown)(...args));
    };
  }
  for (const name of Object.keys(behaviour)) install(name);
  return client;
}
