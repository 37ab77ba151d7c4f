import { describe, expect, it } from 'vitest';

import { PetBody, STEP, fall_step, jump_velocity, new_fall, Spring, type Measured } from './body';
import { seeded_random } from './random';
import { PetTroupe } from './troupe';
import { blocked_ranges, block_fits, free_spot, has_clear_point, make_world, perch_fits, spot_near, type Surface } from './world';

const LAYER = { width: 1000, height: 700 };
const floor: Surface = { id: 'floor', left: 0, right: 1000, top: 699, floor: true };
const shelf: Surface = { id: 'prompt', left: 300, right: 700, top: 500 };
const measured = (...s: Surface[]): Measured => ({ surfaces: [...s, floor], width: LAYER.width });

function body(id: string, { unit = 2, seed = 1, troupe = null as PetTroupe | null, reduced = false } = {}) {
  const b = new PetBody({ id, unit, random: seeded_random(seed), reduced });
  troupe?.join(b);
  return b;
}

/** Runs frames of a given rate until the body rests or time runs out; returns the landing time. */
function run(b: PetBody, fps: number, seconds: number, troupe?: PetTroupe) {
  let t = 0;
  let landedAt: number | null = null;
  while (t < seconds) {
    t += 1 / fps;
    troupe?.stepAt(t);
    b.advance(1 / fps, t, false);
    if (landedAt === null && b.mode === 'rest') landedAt = t;
  }
  return landedAt;
}

describe('falling and hopping', () => {
  it('bounces a hard throw at the floor at most twice, keeping 0.32 of its speed each time', () => {
    const world = make_world([floor], 1000, 2);
    const f = new_fall(500, 600, 0, 2400);
    const speeds: number[] = [];
    for (let i = 0; i < 600; i++) {
      const before = f.vy;
      const r = fall_step(f, world, 1 / 60);
      if (r.bounced) speeds.push(-f.vy / (Math.min(before, 2400) + 2600 / 60));
      if (r.landed) break;
    }
    expect(speeds).toHaveLength(2);
    for (const s of speeds) expect(s).toBeCloseTo(0.32, 5);
  });

  it('lands a hop within a pixel of its target', () => {
    const world = make_world([shelf, floor], 1000, 2);
    for (const [a, b, lift] of [
      [{ x: 100, y: 699 }, { x: 400, y: 500 }, 40],
      [{ x: 650, y: 500 }, { x: 900, y: 699 }, 18],
    ] as const) {
      const v = jump_velocity(a, b, lift);
      const f = new_fall(a.x, a.y, v.vx, v.vy, 0, a.y === 500 ? 'prompt' : null);
      // The first touch counts: a hop down comes in fast enough to bounce.
      let touched = false;
      for (let i = 0; i < 20000 && !touched; i++) {
        const r = fall_step(f, world, 1 / 4000);
        touched = r.bounced || r.landed !== null;
      }
      expect(Math.abs(f.x - b.x)).toBeLessThan(1);
      expect(f.y).toBe(b.y);
    }
  });

  it('settles a spring to exactly zero', () => {
    const s = new Spring();
    s.x = 30;
    for (let i = 0; i < 120; i++) s.step(1 / 60);
    expect([s.x, s.v]).toEqual([0, 0]);
  });

  it('lands a throw at the same place and time at 20, 60 and 144 frames a second', () => {
    const results = [20, 60, 144].map((fps) => {
      let at = 0;
      const b = new PetBody({ id: 'a', unit: 2, random: seeded_random(1), onPerch: (p) => p && (at = b.now) });
      b.setWorld(measured(shelf));
      b.placed = true;
      b.launch(100, 200, 420, -300);
      run(b, fps, 3);
      return { x: b.feet.x, at };
    });
    for (const r of results) {
      expect(Math.abs(r.x - results[1]!.x)).toBeLessThan(1);
      expect(Math.abs(r.at - results[1]!.at)).toBeLessThanOrEqual(1 / 60 + 1e-9);
    }
    expect(results[1]!.at).toBeGreaterThan(0);
  });

  it('moves no more than 0.1 s worth after a 10-minute gap', () => {
    const b = body('a');
    b.setWorld(measured());
    b.placed = true;
    b.launch(500, 100, 0, 0);
    b.advance(600, 600);
    const f = new_fall(500, 100);
    const world = make_world([floor], 1000, 2);
    for (let i = 0; i < 6; i++) fall_step(f, world, STEP);
    expect(b.feet.y).toBeCloseTo(f.y, 6);
  });

  it('resolves a fall at once under reduced motion', () => {
    const b = body('a', { reduced: true });
    b.setWorld(measured(shelf));
    b.launch(500, 100, 0, 0);
    expect(b.mode).toBe('rest');
    expect(b.perch).toBe('prompt');
  });

  it('drops a pet whose perch is scrolled away to the surface below', () => {
    const low: Surface = { id: 'auto:1', left: 0, right: 1000, top: 650 };
    const b = body('a');
    b.setWorld(measured(shelf, low));
    b.enter('prompt', 0.7);
    expect([b.perch, b.feet.x]).toEqual(['prompt', 670]);
    b.setWorld(measured(low));
    run(b, 60, 2);
    expect(b.perch).toBe('auto:1');
  });

  it('keeps its spot when its perch moves, and enters from the ceiling without a perch', () => {
    const b = body('a');
    expect(b.setWorld(measured(shelf))).toBe(true);
    b.enter('prompt', 0.7);
    // a measurement that leaves its perch where it was gives a resting pet nothing to do
    expect(b.setWorld(measured(shelf, { id: 'auto:1', left: 0, right: 200, top: 300 }))).toBe(false);
    expect(b.setWorld(measured({ ...shelf, left: 400, right: 800, top: 480 }))).toBe(true);
    expect(b.feet).toEqual({ x: 770, y: 480 });
    const c = body('c');
    c.setWorld(measured());
    c.enter('prompt', 0.5);
    expect(c.mode).toBe('fall');
    expect(c.feet.y).toBeCloseTo(c.world!.ceiling);
  });
  // A banner or control drawn after the pet came to rest covers its spot: it moves off, whether it
  // rests on a perch (its whole body clear) or on the floor (its clearance), at once under reduced motion.
  it.each([
    ['a perch', false, 'prompt'],
    ['a perch under reduced motion', true, 'prompt'],
    ['the floor', false, 'floor'],
  ])('moves off a spot that became blocked on %s', (_name, reduced, on) => {
    const b = body('a', { reduced });
    b.setWorld(measured(shelf));
    if (on === 'prompt') b.enter('prompt', 0.7);
    else b.launch(150, 600, 0, 0);
    run(b, 60, 3);
    expect(b.perch).toBe(on);
    const x = b.feet.x;
    const reach = on === 'floor' ? 15 : b.half;
    const block: [number, number] = [x - 40, x + 40];
    const blocked = (s: Surface): Surface => ({ ...s, blocked: [block] });
    b.setWorld({ surfaces: on === 'floor' ? [shelf, blocked(floor)] : [blocked(shelf), floor], width: LAYER.width });
    run(b, 60, 4);
    expect([b.perch, b.mode, b.walkTarget]).toEqual([on, 'rest', null]);
    expect(b.feet.x + reach <= block[0] || b.feet.x - reach >= block[1]).toBe(true);
    // Near where it was, not across the page.
    expect(Math.abs(b.feet.x - x)).toBeLessThan(40 + reach + 20);
  });

  it('stays put when what appeared is clear of it', () => {
    const b = body('a');
    b.setWorld(measured(shelf));
    b.enter('prompt', 0.7);
    const x = b.feet.x;
    b.setWorld(measured({ ...shelf, blocked: [[300, x - b.half - 1]] }));
    expect([b.feet.x, b.walkTarget]).toEqual([x, null]);
  });
});

describe('the crowd', () => {
  const playful = () => new PetTroupe('playful', seeded_random(7));

  function stack(troupe: PetTroupe, n: number) {
    const pets = Array.from({ length: n }, (_, i) => body(`p${i}`, { troupe, seed: i + 3 }));
    pets[0]!.setWorld(measured(shelf));
    pets[0]!.enter('prompt', 0);
    let t = 0;
    for (const p of pets.slice(1)) {
      p.setWorld(measured(shelf));
      p.placed = true;
      p.launch(pets[0]!.feet.x, 300, 0, 0);
      for (let i = 0; i < 90; i++) {
        t += 1 / 60;
        troupe.stepAt(t);
        for (const q of pets) q.advance(1 / 60, t, false);
      }
    }
    return pets;
  }

  it('stacks three pets; a fourth falls past onto the perch', () => {
    const troupe = playful();
    const [a, b, c, d] = stack(troupe, 4);
    expect(troupe.carrierOf(b!.id)).toBe(a!.id);
    expect(troupe.carrierOf(c!.id)).toBe(b!.id);
    expect(troupe.carrierOf(d!.id)).toBeNull();
    expect(d!.perch).toBe('prompt');
    expect(d!.riding).toBe(false);
  });

  it('keeps a rider on a walking carrier and tumbles it off when the carrier tips', () => {
    const troupe = playful();
    const [a, b] = stack(troupe, 2);
    a!.walkTo(400);
    let t = 10;
    for (let i = 0; i < 60; i++) {
      t += 1 / 60;
      troupe.stepAt(t);
      a!.advance(1 / 60, t, false);
      b!.advance(1 / 60, t, false);
    }
    expect(troupe.carrierOf(b!.id)).toBe(a!.id);
    expect(Math.abs(b!.feet.x - a!.feet.x)).toBeLessThanOrEqual(a!.half / 2 + 1);
    troupe.tipNow(a!.id);
    for (let i = 0; i < 60; i++) {
      t += 1 / 60;
      troupe.stepAt(t);
      b!.advance(1 / 60, t, false);
    }
    expect(troupe.carrierOf(b!.id)).toBeNull();
    expect(b!.riding).toBe(false);
  });

  it('bumps two pets pushed together once, then not again for 1.5 s', () => {
    const troupe = new PetTroupe('calm', seeded_random(3));
    const pets = ['a', 'b'].map((id) => body(id, { troupe }));
    for (const p of pets) p.setWorld(measured({ ...shelf, id: 'wide', left: 0, right: 1000 }));
    pets[0]!.enter('wide', 0);
    pets[1]!.enter('wide', 0);
    pets[0]!.feet.x = 500;
    pets[1]!.feet.x = 505;
    const bumpsBy = (seconds: number) => {
      for (let t = troupe.time; t < seconds; t += 1 / 60) troupe.tick(1 / 60);
      return troupe.bumps;
    };
    expect(bumpsBy(1.45)).toBe(1);
    expect(bumpsBy(1.6)).toBe(2);
  });

  it('takes no step while off, and starts from nothing after a pause', () => {
    const troupe = new PetTroupe('off', seeded_random(1));
    troupe.stepAt(1);
    troupe.stepAt(2);
    expect(troupe.time).toBe(0);
    troupe.setLively('calm');
    troupe.stepAt(3);
    troupe.stepAt(3.05);
    expect(troupe.time).toBeCloseTo(3 * (1 / 60));
    troupe.resume();
    troupe.stepAt(500);
    expect(troupe.time).toBeCloseTo(3 * (1 / 60));
  });
});

describe('the measured world', () => {
  it.each([
    ['narrow', { left: 10, right: 30, top: 100, bottom: 140 }, false],
    ['near the top', { left: 10, right: 300, top: 20, bottom: 140 }, false],
    ['at the bottom edge', { left: 10, right: 300, top: 698, bottom: 740 }, false],
    ['left of the layer', { left: -300, right: -10, top: 100, bottom: 140 }, false],
    ['of no height', { left: 10, right: 300, top: 100, bottom: 100 }, false],
    ['ordinary', { left: 10, right: 300, top: 100, bottom: 140 }, true],
  ])('a perch %s fits: %s', (_, box, fits) => {
    expect(perch_fits(box, LAYER)).toBe(fits);
  });

  it('skips generic blocks that are small, huge or lie along an existing surface', () => {
    const taken: Surface[] = [{ id: 'prompt', left: 100, right: 400, top: 300 }];
    expect(block_fits({ left: 0, right: 60, top: 100, bottom: 200 }, LAYER, [])).toBe(false);
    expect(block_fits({ left: 0, right: 990, top: 100, bottom: 200 }, LAYER, [])).toBe(false);
    expect(block_fits({ left: 0, right: 300, top: 100, bottom: 600 }, LAYER, [])).toBe(false);
    expect(block_fits({ left: 200, right: 600, top: 304, bottom: 360 }, LAYER, taken)).toBe(false);
    expect(block_fits({ left: 380, right: 600, top: 304, bottom: 360 }, LAYER, taken)).toBe(true);
  });

  it('blocks the controls near a perch top and drops a perch with no clear point', () => {
    const perch = { left: 0, right: 200, top: 100, bottom: 160 };
    const ranges = blocked_ranges(
      perch,
      [
        { left: 20, right: 50, top: 90, bottom: 110 },
        { left: 45, right: 70, top: 95, bottom: 108 },
        { left: 100, right: 130, top: 140, bottom: 150 },
        { left: 0, right: 190, top: 95, bottom: 105 },
        { left: 150, right: 150, top: 95, bottom: 105 },
      ],
      2,
    );
    expect(ranges).toEqual([[20, 70]]);
    expect(has_clear_point(0, 200, ranges)).toBe(true);
    expect(has_clear_point(0, 100, [[0, 100]])).toBe(false);
  });

  it('finds a free spot away from other pets and controls', () => {
    const s: Surface = { id: 's', left: 0, right: 300, top: 100, blocked: [[100, 140]] };
    expect(free_spot(s, 50, [])).toBe(50);
    expect(free_spot(s, 120, [])).toBe(85);
    expect(free_spot(s, 50, [60])).toBe(16);
    expect(free_spot(s, 200, [200])).toBe(156);
    expect(free_spot({ id: 'n', left: 0, right: 20, top: 0 }, 10, [])).toBe(14);
    expect(spot_near(s, 95, [], 14)).toBe(86);
    // No room left in the clear part: closer to the other pet, never on the text.
    expect(free_spot({ id: 'c', left: 0, right: 300, top: 100, blocked: [[60, 300]] }, 200, [30])).toBe(14);
  });
});
