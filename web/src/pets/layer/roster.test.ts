import { describe, expect, it } from 'vitest';

import { task } from '../../model/fixtures';
import { session_status } from '../../model/task-states';
import { seeded_random } from '../motion/random';
import { pet_mood_of_task } from '../moods/moods';
import { crew_live_pets } from './crew-pets';
import { live_pets, pick_hop_out, type RosterInput } from './roster';

const NOW = Date.parse('2026-05-01T12:00:00Z');
const running = (id: string) => {
  const t = task({ id, state: 'in_progress', updatedAt: new Date(NOW).toISOString() });
  return { task: t, status: session_status(t), mood: pet_mood_of_task(t, {}, NOW), name: id, look: { skin: 'sky', accessory: 'none' }, sessionId: id };
};

const base: RosterInput = {
  mode: 'all',
  layout: 'standard',
  motion: true,
  hop: true,
  main: { name: 'Vantrel', mood: 'idle', look: { skin: 'mint', accessory: 'none' } },
  sessions: ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map(running),
  hopOuts: [{ taskId: 'a', name: 'a', look: { skin: 'sky', accessory: 'none' } }],
  crew: [],
  now: NOW,
};
const kinds = (input: Partial<RosterInput>) => live_pets({ ...base, ...input }).map((p) => p.kind);

describe('which pets live', () => {
  it.each([
    ['off', { mode: 'off' as const }, []],
    ['one, even with busy agents', { mode: 'one' as const }, ['main']],
    ['all in the standard layout: five agents at most', {}, ['main', 'agent', 'agent', 'agent', 'agent', 'agent']],
    ['all in the chat layout: no agents, only hop-outs', { layout: 'chat' as const }, ['main', 'hop']],
    ['the chat layout without motion: no hop-outs', { layout: 'chat' as const, motion: false }, ['main']],
  ])('%s', (_, input, expected) => {
    expect(kinds(input)).toEqual(expected);
  });

  it('gives crew pets room: agents shrink to max(1, 5 − crew pets)', () => {
    const crew = crew_live_pets('t1', { endedAt: {}, shown: ['lead', 'h1', 'h2', 'h3'].map((id) => ({ id, name: id, kind: id === 'lead' ? ('lead' as const) : ('helper' as const), mood: 'working' as const })), leaving: [] }, null);
    const pets = live_pets({ ...base, crew });
    expect(pets.filter((p) => p.kind === 'agent')).toHaveLength(1);
    expect(pets.filter((p) => p.kind === 'crew').map((p) => [p.unit, p.firstPerch])).toEqual([
      [3, 'crew-avatar:t1:lead'],
      [2, 'crew-avatar:t1:h1'],
      [2, 'crew-avatar:t1:h2'],
      [2, 'crew-avatar:t1:h3'],
    ]);
  });

  it('names a leaving crew pet "going back" and sends it to its avatar', () => {
    const [pet] = crew_live_pets('t1', { endedAt: {}, shown: [], leaving: [{ id: 'h1', name: 'Nib', kind: 'helper', mood: 'happy', until: NOW }] }, null);
    expect([pet!.status, pet!.goal]).toEqual(['going back', 'crew-avatar:t1:h1']);
  });

  it('lands an agent pet on its session row, else drops it at a place of its id', () => {
    const agent = live_pets(base).find((p) => p.kind === 'agent')!;
    expect(agent.firstPerch).toBe(`session:${agent.taskId}`);
    expect(agent.fraction).toBeGreaterThanOrEqual(0.1);
    expect(agent.fraction).toBeLessThan(0.1 + 1000 / 1250);
  });
});

describe('hop-outs', () => {
  const r = seeded_random(4);
  it.each([
    ['one out in mode "one" is the limit', ['a', 'b'], ['a'], 'one', false, null],
    ['three out in mode "all" is the limit', ['a', 'b', 'c', 'd'], ['a', 'b', 'c'], 'all', false, null],
    ['nothing while hidden', ['a', 'b'], [], 'all', true, null],
    ['only avatars not yet out', ['a', 'b'], ['a'], 'all', false, 'b'],
  ] as const)('%s', (_, visible, out, mode, hidden, picked) => {
    expect(pick_hop_out(visible, out, mode, hidden, r)).toBe(picked);
  });
});
