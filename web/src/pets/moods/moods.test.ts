import { describe, expect, it } from 'vitest';

import { task } from '../../model/fixtures';
import type { Task } from '../../model/records';
import { session_status } from '../../model/task-states';
import { ASK_BOB_S, animate_pet, pet_frame_rate, resolve_pet_mood } from '../sprites/animate';
import { agent_limit, agent_pets, main_pet_mood, pet_mood_of_task, TypingClock, working_verb, type SessionView } from './moods';

const NOW = Date.parse('2026-05-01T12:00:00Z');
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const view = (t: Task, signals = {}): SessionView => ({ task: t, status: session_status(t), mood: pet_mood_of_task(t, signals, NOW) });

describe('moods of a task', () => {
  it.each([
    ['needs you', { state: 'awaiting_approval' }, {}, 'asking'],
    ['paused', { state: 'in_progress', pausedAt: ago(1000) }, {}, 'sleeping'],
    ['queued', { state: 'inbox' }, {}, 'idle'],
    ['done 5 s ago', { state: 'done', updatedAt: ago(5000) }, {}, 'happy'],
    ['done 7 s ago', { state: 'done', updatedAt: ago(7000) }, {}, 'idle'],
    ['failed 59 s ago', { state: 'failed', updatedAt: ago(59000) }, {}, 'sad'],
    ['failed 61 s ago', { state: 'failed', updatedAt: ago(61000) }, {}, 'idle'],
    ['running, an approval held', { state: 'in_progress' }, { activity: 'approval', lastReplyAt: NOW - 100 }, 'asking'],
    ['running, replied just now', { state: 'in_progress' }, { activity: 'thinking', lastReplyAt: NOW - 1000 }, 'talking'],
    ['running, replied a while ago', { state: 'in_progress' }, { activity: 'thinking', lastReplyAt: NOW - 3000 }, 'thinking'],
    ['running a tool', { state: 'in_progress' }, { activity: 'working' }, 'working'],
  ] as const)('%s', (_, over, signals, mood) => {
    expect(pet_mood_of_task(task({ id: 't', updatedAt: ago(0), ...over } as Task), signals, NOW)).toBe(mood);
  });
});

describe('the main pet', () => {
  const talking = view(task({ id: 'a', state: 'in_progress', updatedAt: ago(0) }), { lastReplyAt: NOW });
  const failedNow = view(task({ id: 'f', state: 'failed', updatedAt: ago(2000) }));

  it('asks for a pending approval even while others talk', () => {
    expect(main_pet_mood([talking], { pendingApprovals: 1, typing: false, now: NOW })).toBe('asking');
    expect(main_pet_mood([talking], { pendingApprovals: 0, typing: true, now: NOW })).toBe('talking');
  });

  it('ranks only the four newest running sessions', () => {
    const working = [1, 2, 3, 4].map((i) => view(task({ id: `w${i}`, state: 'in_progress', updatedAt: ago(i) }), { activity: 'working' }));
    const oldTalker = view(task({ id: 'old', state: 'in_progress', updatedAt: ago(99) }), { lastReplyAt: NOW });
    expect(main_pet_mood([...working, oldTalker], { pendingApprovals: 0, typing: false, now: NOW })).toBe('working');
  });

  it('is sad for only 3 s after a failure, then listens or idles', () => {
    expect(main_pet_mood([failedNow], { pendingApprovals: 0, typing: false, now: NOW })).toBe('sad');
    const later = view(task({ id: 'f', state: 'failed', updatedAt: ago(4000) }));
    expect(later.mood).toBe('sad');
    expect(main_pet_mood([later], { pendingApprovals: 0, typing: true, now: NOW })).toBe('listening');
    expect(main_pet_mood([], { pendingApprovals: 0, typing: false, now: NOW })).toBe('idle');
  });

  it('counts the prompt as typed in for 4 s after a non-blank input', () => {
    const clock = new TypingClock();
    clock.input(false, 0);
    expect([clock.typing(3999), clock.typing(4000)]).toEqual([true, false]);
    clock.input(false, 0);
    clock.input(true, 10);
    expect(clock.typing(11)).toBe(false);
  });

  it('reports only the keys that turn the typing on or off', () => {
    const clock = new TypingClock();
    // [blank, at, turns]: the first key turns it on, later keys keep it on, a blank box or a key after the pause turns it.
    const keys: [boolean, number, boolean][] = [
      [false, 0, true],
      [false, 100, false],
      [false, 3000, false],
      [true, 3100, true],
      [true, 3200, false],
      [false, 3300, true],
      [false, 9000, true],
    ];
    expect(keys.map(([blank, at]) => clock.input(blank, at))).toEqual(keys.map(([, , turns]) => turns));
  });
});

describe('agent pets', () => {
  it('keeps live and recent sessions in order, newest first, up to the limit', () => {
    const sessions = [
      view(task({ id: 'old-done', state: 'done', updatedAt: ago(11 * 60000) })),
      view(task({ id: 'recent-done', state: 'done', updatedAt: ago(60000) })),
      view(task({ id: 'queued', state: 'inbox', updatedAt: ago(0) })),
      view(task({ id: 'run-old', state: 'in_progress', updatedAt: ago(500) })),
      view(task({ id: 'run-new', state: 'in_progress', updatedAt: ago(100) })),
      view(task({ id: 'asks', state: 'awaiting_approval', updatedAt: ago(9000) })),
    ];
    expect(agent_pets(sessions, NOW, 10).map((s) => s.task.id)).toEqual(['asks', 'run-new', 'run-old', 'queued', 'recent-done']);
    expect(agent_pets(sessions, NOW, 2)).toHaveLength(2);
    expect([agent_limit(0), agent_limit(3), agent_limit(9)]).toEqual([5, 2, 1]);
  });
});

describe('shown mood and frame rate', () => {
  it('sleeps an idle pet 45 s after the later of its mood start and last touch, and pets for 2.2 s', () => {
    const base = { mood: 'idle' as const, moodSince: 0, lastPetted: null };
    expect(resolve_pet_mood({ ...base, now: 45, lastTouch: null })).toBe('sleeping');
    expect(resolve_pet_mood({ ...base, now: 45, lastTouch: 10 })).toBe('idle');
    expect(resolve_pet_mood({ ...base, now: 60, lastTouch: 10, sleepDelay: null })).toBe('idle');
    expect(resolve_pet_mood({ ...base, mood: 'working', now: 100, lastTouch: null })).toBe('working');
    expect(resolve_pet_mood({ ...base, now: 100, lastTouch: null, lastPetted: 98 })).toBe('petted');
  });

  it.each([
    ['working', {}, 30],
    ['sleeping', {}, 10],
    ['idle', {}, 20],
    ['idle', { moving: true }, 60],
    ['working', { reduced: true, moving: true }, 4],
  ] as const)('%s %o draws %d times a second', (mood, opts, rate) => {
    expect(pet_frame_rate(mood, opts)).toBe(rate);
  });

  it('picks the working verb by n modulo 7, also for negative n', () => {
    expect([working_verb(0), working_verb(8), working_verb(-1)]).toEqual(['Tinkering', 'Rummaging', 'Vantreling']);
  });
});

describe('an asking pet', () => {
  it('bobs at first, then holds one drawing (but for its blinks) however long it waits', () => {
    const at = (moodT: number) => animate_pet({ mood: 'asking', t: 100 + moodT, moodT });
    const still = (f: ReturnType<typeof at>) => [f.lift, f.tilt, f.glyphs.map((g) => g.y).join()].join('|');
    const early = new Set([0.3, 0.6, 0.9, 1.2].map((s) => still(at(s))));
    expect(early.size).toBeGreaterThan(1);
    const late = new Set([ASK_BOB_S, ASK_BOB_S + 0.37, ASK_BOB_S + 5, ASK_BOB_S + 600].map((s) => still(at(s))));
    expect(late.size).toBe(1);
  });
});
