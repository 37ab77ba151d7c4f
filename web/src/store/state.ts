import type { CrewPlanRecord } from '../api/records/crew';
import type { Automation, AutomationRun, Mailbox } from '../api/records/automations';
import type { Endpoint, Qualification, UsageWindow } from '../api/records/models';
import type { ImageStatus, KillSwitch } from '../api/records/system';
import type { InboxDismissals } from '../api/records/task-tools';
import type { PresetList, Roster, WorkerSlots } from '../api/records/workers';
import type { Approval, FollowUp, SupervisorEvent, Task, TaskDetail } from '../model/records';
import type { LiveEntries } from '../model/thread-block';

export type { Automation, AutomationRun, Endpoint, ImageStatus, KillSwitch, Qualification, Roster, UsageWindow, WorkerSlots };
export type Dismissal = InboxDismissals['dismissals'][number];

/** An automation's notice, with the number and time of its event. */
export interface AutomationNotice {
  seq: number;
  at: string;
  automation: string;
  runId: string | null;
  title: string;
  message: string;
}

export interface StoreState {
  status: 'connecting' | 'online' | 'offline';
  error: string | null;
  retryAt: number | null;
  streaming: boolean;
  tasks: readonly Task[];
  approvals: readonly Approval[];
  windows: readonly UsageWindow[];
  parkedTasks: number;
  endpoints: readonly Endpoint[];
  repos: readonly string[];
  qualifications: readonly Qualification[];
  killSwitch: KillSwitch | null;
  images: ImageStatus | null;
  workers: WorkerSlots | null;
  preset: string | null;
  presets: PresetList | null;
  roster: Roster | null;
  spendVersion: number;
  ticketsVersion: number;
  chatsVersion: number;
  businessLevelVersion: number;
  details: Readonly<Record<string, TaskDetail>>;
  events: Readonly<Record<string, readonly SupervisorEvent[]>>;
  live: Readonly<Record<string, LiveEntries>>;
  followUps: Readonly<Record<string, readonly FollowUp[]>>;
  automations: readonly Automation[] | null;
  automationRuns: Readonly<Record<string, readonly AutomationRun[]>>;
  mailboxes: readonly Mailbox[] | null;
  automationNotices: readonly AutomationNotice[];
  bypassBySession: Readonly<Record<string, boolean>>;
  inboxDismissals: readonly Dismissal[];
}

export const INITIAL_STATE: StoreState = {
  status: 'connecting',
  error: null,
  retryAt: null,
  streaming: false,
  tasks: [],
  approvals: [],
  windows: [],
  parkedTasks: 0,
  endpoints: [],
  repos: [],
  qualifications: [],
  killSwitch: null,
  images: null,
  workers: null,
  preset: null,
  presets: null,
  roster: null,
  spendVersion: 0,
  ticketsVersion: 0,
  chatsVersion: 0,
  businessLevelVersion: 0,
  details: {},
  events: {},
  live: {},
  followUps: {},
  automations: null,
  automationRuns: {},
  mailboxes: null,
  automationNotices: [],
  bypassBySession: {},
  inboxDismissals: [],
};

export interface StoreOptions {
  retryMs?: number;
  maxRetryMs?: number;
  heartbeatMs?: number;
  debounceMs?: number;
  unreachableMessage?: string;
  /** The shell's version, to explain a Supervisor whose replies no longer fit. */
  appVersion?: string | null;
  /** Completes the colours and looks of a crew plan's members; leaves the plan as it is by default. */
  crewIdentities?: (plan: CrewPlanRecord) => CrewPlanRecord;
}

export const DEFAULT_OPTIONS: Required<StoreOptions> = {
  retryMs: 1000,
  maxRetryMs: 10000,
  heartbeatMs: 5000,
  debounceMs: 150,
  unreachableMessage: 'Cannot reach the Supervisor',
  appVersion: null,
  crewIdentities: (plan) => plan,
};

export const POLLING_IMAGE_PHASES: ReadonlySet<string> = new Set([
  'unknown',
  'checking',
  'downloading',
  'loading',
  'retrying',
]);
export const IMAGE_POLL_MS = 2000;
export const EVENTS_PER_STREAM = 1000;
export const AUTOMATION_RUNS_LIMIT = 100;
export const FLUSH_MS = 16;
export const HEALTH_DEADLINE_MS = 4000;
/** Tasks opened lately whose events stay kept even without a held detail. */
export const RECENT_TASKS = 20;
