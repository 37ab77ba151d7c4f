import { describe, expect, it } from 'vitest';

import {
  candidate_names,
  CHOOSING_ORDER,
  colour_members,
  colour_plan,
  crew_roster,
  fnv1a32,
  helper_identity,
  lead_of_session,
  LEAD_COLOURS,
  LEAD_NAMES,
  member_of_roster_worker,
  pick_identity,
  pick_several,
  task_lead,
  task_worker_avatar,
  type Identity,
} from './identities';

describe('fnv1a32', () => {
  it.each([
    ['', 2166136261],
    ['a', 3826002220],
    ['foobar', 3214735720],
  ])('%j hashes to %i', (text, h) => expect(fnv1a32(text)).toBe(h));

  it('hashes UTF-16 code units, not bytes', () => {
    // "é" is one unit (0xE9); its two UTF-8 bytes would give another value.
    let h = 0x811c9dc5;
    h = Math.imul(h ^ 0xe9, 0x01000193) >>> 0;
    expect(fnv1a32('é')).toBe(h);
  });
});

describe('roster members', () => {
  it.each([
    [{ skin: 'teal', color: 'red', accessory: 'crown' }, 'teal', 'crown'],
    [{ skin: 'plaid', color: 'red', accessory: 'wig' }, 'coral', 'none'],
    [{ color: null }, null, 'none'],
  ])('avatar %j gives %s and %s', (avatar, colour, look) => {
    expect(member_of_roster_worker({ name: 'Ada', type: 'coder', avatar })).toEqual({ type: 'coder', name: 'Ada', colour, look });
  });
});

describe('picking identities', () => {
  it('gives three coders Patch, Sprocket and Bolt in teal, sky and ember', () => {
    expect(pick_several(['coder', 'coder', 'coder'])).toEqual([
      { name: 'Patch', colour: 'teal', look: 'none' },
      { name: 'Sprocket', colour: 'sky', look: 'none' },
      { name: 'Bolt', colour: 'ember', look: 'none' },
    ]);
  });

  it('puts own workers first and drops the role’s first name then', () => {
    const owned = [{ type: 'coder', name: 'Cogs', colour: 'rose' as const, look: 'cap' as const }, { type: 'docs', name: 'Quill', colour: null, look: 'none' as const }];
    expect(candidate_names('coder', owned).slice(0, 3)).toEqual(['Cogs', 'Patch', 'Sprocket']);
    expect(pick_identity('coder', { owned })).toEqual({ name: 'Cogs', colour: 'rose', look: 'cap' });
  });

  it('takes a free wanted name; a taken one falls back to the candidates', () => {
    const taken: Identity[] = [{ name: 'patch', colour: 'teal', look: 'none' }];
    expect(pick_identity('coder', { wanted: 'Zed' }).name).toBe('Zed');
    expect(pick_identity('coder', { wanted: 'Patch', taken }).name).toBe('Sprocket');
    expect(pick_identity('coder', { wanted: 'Rivet' }).name).toBe('Patch');
  });

  it('numbers names once all are taken, giving looks in order from 2 on', () => {
    const taken: Identity[] = ['Rook', 'Squint', 'Hawk'].map((name) => ({ name, colour: null, look: 'none' }));
    expect(pick_identity('reviewer', { taken })).toEqual({ name: 'Rook 2', colour: 'indigo', look: 'cap' });
    const more = [...taken, { name: 'Rook 2', colour: null, look: 'none' as const }];
    expect(pick_identity('reviewer', { taken: more })).toMatchObject({ name: 'Squint 2', look: 'cap' });
  });

  it('with every colour taken, reuses the least used one with a look not worn in it', () => {
    const taken: Identity[] = CHOOSING_ORDER.map((colour, i) => ({ name: `m${i}`, colour, look: 'none' }));
    taken.push({ name: 'x', colour: 'teal', look: 'none' }, { name: 'y', colour: 'sky', look: 'cap' });
    // teal (the coder's colour) and sky are used twice; ember is the first used once.
    expect(pick_identity('coder', { taken })).toEqual({ name: 'Patch', colour: 'ember', look: 'cap' });
    taken.push({ name: 'z', colour: 'ember', look: 'cap' });
    expect(pick_identity('coder', { taken })).toMatchObject({ colour: 'violet', look: 'cap' });
  });
});

describe('colouring members', () => {
  it('keeps given colours, avoids the lead’s and earlier ones, and is stable', () => {
    const members = [{ id: 'h1', name: 'Patch' }, { id: 'h2', name: 'Dot', colour: 'sun' }, { id: 'h3', name: 'Rook' }];
    const once = colour_members(members, { colour: 'sky' });
    expect(once).toEqual(colour_members(members, { colour: 'sky' }));
    expect(once[1]).toMatchObject({ colour: 'sun', look: 'none' });
    const colours = once.map((m) => m.colour);
    expect(new Set([...colours, 'sky']).size).toBe(4);
    const start = fnv1a32('h1:Patch') % 10;
    const expected = [...CHOOSING_ORDER.slice(start), ...CHOOSING_ORDER.slice(0, start)].find((c) => c !== 'sky');
    expect(once[0]!.colour).toBe(expected);
  });

  it('gives a look by hash once all colours are used', () => {
    const ten = CHOOSING_ORDER.map((c, i) => ({ id: `c${i}`, name: `n${i}`, colour: c }));
    const late = colour_members([...ten, { id: 'late', name: 'Late' }], null)[10]!;
    expect(late.colour).toBe(CHOOSING_ORDER[fnv1a32('late:Late') % 10]);
    expect(late.look).toBe(['none', 'cap', 'beanie', 'tophat', 'party', 'crown', 'bow', 'flower', 'glasses', 'shades', 'headphones', 'scarf'][fnv1a32('late') % 12]);
  });

  it('colours a crew plan’s helpers around its lead, keeping the rest of the plan', () => {
    const plan = { goal: 'g', lead: { name: 'Juno', colour: 'sky' }, helpers: [{ id: 'a', name: 'Patch', colour: 'sky' }, { id: 'b', name: 'Dot' }] };
    const coloured = colour_plan(plan);
    expect(coloured.goal).toBe('g');
    expect(coloured.helpers[0]).toMatchObject({ colour: 'sky', look: 'none' });
    expect(coloured.helpers[1]!.colour).not.toBe('sky');
  });

  it('one helper reads the same wherever it is drawn', () => {
    expect(helper_identity('h1', 'Patch')).toEqual(helper_identity('h1', 'Patch'));
  });
});

describe('leads', () => {
  it('a session’s lead is the same on every load, from the hash of its id', () => {
    const lead = lead_of_session('s-42');
    expect(lead).toEqual(lead_of_session('s-42'));
    expect(lead).toEqual({ name: LEAD_NAMES[fnv1a32('s-42:name') % 8], colour: LEAD_COLOURS[fnv1a32('s-42:colour') % 10], look: 'none' });
  });

  const roster = [{ id: 'w1', name: 'Ada', type: 'coder', avatar: { glyph: 'A', skin: 'mint', accessory: 'bow' } }];
  it.each([
    [{ id: 't', workerId: 'w1', lead: { name: 'Juno', colour: 'rose', look: 'cap' } }, { name: 'Ada', colour: 'mint', look: 'bow' }],
    [{ id: 't', workerId: 'gone', lead: { name: 'Juno', colour: 'rose', look: 'cap' } }, { name: 'Juno', colour: 'rose', look: 'cap' }],
    [{ id: 't', sessionId: 's-42' }, lead_of_session('s-42')],
  ])('task lead %#', (task, lead) => expect(task_lead(task, roster)).toEqual(lead));
});

describe('crew roster', () => {
  const task = { id: 't', lead: { name: 'Juno', colour: 'rose', look: 'none' } };
  it('overlays live helpers on the plan, colours the rest, labels roles', () => {
    const roster = crew_roster({
      task,
      plan: { helpers: [{ id: 'a', name: 'Patch', role: 'coder' }, { id: 'b', name: 'Dot', role: 'scribe' }] },
      live: { helpers: [{ id: 'b', name: 'Inky', colour: 'sun', look: null }] },
      roster: [{ name: 'patch', type: 'coder', avatar: { skin: 'slate', accessory: 'crown' } }],
    });
    expect(roster.lead).toEqual({ name: 'Juno', colour: 'rose', look: 'none', role: 'Lead' });
    expect(roster.helpers.map((h) => [h.name, h.colour, h.look, h.roleLabel])).toEqual([
      ['Patch', 'slate', 'crown', 'Coder'],
      ['Inky', 'sun', 'none', 'Writer'],
    ]);
  });

  it('a single helper named like the lead is the lead', () => {
    const roster = crew_roster({ task, plan: { helpers: [{ id: 'a', name: 'juno', role: null }] } });
    expect(roster.helpers[0]).toMatchObject({ colour: 'rose', look: 'none', roleLabel: 'Helper' });
  });
});

describe('worker avatar', () => {
  it.each([
    [{ id: 't', workerId: 'w1' }, [], { name: 'Ada', glyph: 'A', colour: 'coral', label: 'Ada · Coder' }],
    [{ id: 't', lead: { name: 'Juno', colour: 'rose', look: 'none' } }, [{ kind: 'agent' as const, role: 'coder' }], { name: 'Juno', glyph: 'J', label: 'Juno', role: 'Coder' }],
    [{ id: 't' }, [{ kind: 'gates' as const, role: null }], { name: 'Checks', glyph: 'C', label: 'Checks' }],
  ])('%#', (task, steps, avatar) => {
    const roster = [{ id: 'w1', name: 'Ada', type: 'coder', avatar: { glyph: 'A', color: 'red' } }];
    expect(task_worker_avatar(task, steps, roster, [{ id: 'coder', name: 'Coder' }])).toMatchObject(avatar);
  });
});
