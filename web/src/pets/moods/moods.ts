import type { Task } from '../../model/records';
import { session_status, type SessionStatus } from '../../model/task-states';
import type { PetMood } from '../sprites/animate';

// What each pet shows of the work going on.

export type { PetMood };

export const MOOD_STATUS: Readonly<Record<PetMood, string>> = {
  idle: 'idle',
  listening: 'listening',
  thinking: 'thinking',
  working: 'working',
  talking: 'replying',
  asking: 'waiting for you',
  happy: 'done',
  sad: 'something failed',
  sleeping: 'asleep',
  petted: 'happy to be petted',
};

export const CREW_STATUS = { working: 'working', asking: 'waiting for you', done: 'done', failed: 'failed', leaving: 'going back' } as const;
export const HOP_OUT_STATUS = 'out of its circle';

export const WORKING_VERBS = ['Tinkering', 'Rummaging', 'Fiddling', 'Soldering', 'Untangling', 'Poking at it', 'Vantreling'] as const;

export function working_verb(n: number): string {
  const len = WORKING_VERBS.length;
  return WORKING_VERBS[(((Math.trunc(n) % len) + len) % len)]!;
}

export const HAPPY_MS = 6000;
export const AGENT_SAD_MS = 60000;
export const MAIN_SAD_MS = 3000;
export const TALKING_MS = 2500;
export const TYPED_MS = 4000;
export const RECENT_MS = 10 * 60 * 1000;

const updated = (t: Pick<Task, 'updatedAt'>) => Date.parse(t.updatedAt);

export interface TaskSignals {
  /** The task's activity state (waiting for an approval, thinking, ...), when it runs. */
  activity?: string | null | undefined;
  /** When its last assistant message arrived (ms), if any. */
  lastReplyAt?: number | null | undefined;
}

export function pet_mood_of_task(task: Task, signals: TaskSignals, now: number, status: SessionStatus = session_status(task)): PetMood {
  switch (status) {
    case 'needs_you':
      return 'asking';
    case 'paused':
      return 'sleeping';
    case 'queued':
    case 'stopped':
      return 'idle';
    case 'failed':
      return now - updated(task) < AGENT_SAD_MS ? 'sad' : 'idle';
    case 'done':
      return now - updated(task) < HAPPY_MS ? 'happy' : 'idle';
    case 'running':
      if (signals.activity === 'approval') return 'asking';
      if (signals.lastReplyAt != null && now - signals.lastReplyAt < TALKING_MS) return 'talking';
      if (signals.activity === 'thinking') return 'thinking';
      return 'working';
  }
}

export interface SessionView {
  task: Task;
  status: SessionStatus;
  mood: PetMood;
}

const RUNNING_RANK: Partial<Record<PetMood, number>> = { asking: 0, talking: 1, thinking: 2 };

export function main_pet_mood(sessions: readonly SessionView[], { pendingApprovals, typing, now }: { pendingApprovals: number; typing: boolean; now: number }): PetMood {
  if (pendingApprovals > 0 || sessions.some((s) => s.status === 'needs_you')) return 'asking';
  const running = sessions.filter((s) => s.status === 'running').sort((a, b) => updated(b.task) - updated(a.task));
  if (running.length > 0) {
    let best: PetMood = 'working';
    for (const s of running.slice(0, 4)) {
      const rank = RUNNING_RANK[s.mood];
      if (rank !== undefined && rank < (RUNNING_RANK[best] ?? 3)) best = s.mood;
    }
    return best;
  }
  const ended = sessions.filter((s) => s.status === 'done' || s.status === 'failed').sort((a, b) => updated(b.task) - updated(a.task))[0];
  if (ended) {
    const age = now - updated(ended.task);
    if (ended.status === 'done' && age < HAPPY_MS) return 'happy';
    if (ended.status === 'failed' && age < MAIN_SAD_MS) return 'sad';
  }
  return typing ? 'listening' : 'idle';
}

const AGENT_ORDER: Readonly<Record<SessionStatus, number>> = { needs_you: 0, running: 1, paused: 2, queued: 3, done: 4, failed: 4, stopped: 4 };

/** The sessions that get a pet, in the layer's order, at most `limit`. */
export function agent_pets<S extends SessionView>(sessions: readonly S[], now: number, limit: number): S[] {
  const live = sessions.filter((s) => AGENT_ORDER[s.status] < 4 || now - updated(s.task) < RECENT_MS);
  return live.sort((a, b) => AGENT_ORDER[a.status] - AGENT_ORDER[b.status] || updated(b.task) - updated(a.task)).slice(0, Math.max(0, limit));
}

/** How many agents may walk beside the crew pets in the standard layout. */
export const agent_limit = (crewPets: number) => Math.max(1, 5 - crewPets);

export const pet_label = (name: string, status?: string | null) => (status ? `${name}, ${status}` : name);
export const pet_hint = ({ canOpen, hasMenu }: { canOpen: boolean; hasMenu: boolean }) =>
  `Enter to boop, P to pet, drag to move${canOpen ? ', Shift+Enter to open' : ''}${hasMenu ? ', context menu for options' : ''}`;

/** The prompt counts as typed in for a while after each non-blank input. */
export class TypingClock {
  private until = 0;
  /** Whether this input turned the typing on or off (only then is the mood worth working out). */
  input(blank: boolean, now: number): boolean {
    const was = this.typing(now);
    this.until = blank ? 0 : now + TYPED_MS;
    return was !== this.typing(now);
  }
  leave() {
    this.until = 0;
  }
  typing(now: number) {
    return now < this.until;
  }
}
