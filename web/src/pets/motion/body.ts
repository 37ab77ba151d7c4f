import { NEUTRAL_POSE, type CrowdPose } from '../sprites/animate';
import type { Random } from './random';
import { CLEARANCE, floor_of, free_spot, make_world, spot_near, spot_of, x_of_spot, type PetWorld, type Surface } from './world';

// One pet's motion: standing, walking, wandering, falling, bouncing and the springy settle after a landing.

export const G = 2600;
export const STEP = 1 / 60;
export const MAX_FRAME = 0.1;
export const WALK_SPEED = 46;

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

export interface Fall {
  x: number;
  y: number;
  vx: number;
  vy: number;
  bounces: number;
  elapsed: number;
  maxDown: number;
  /** −1 or 1 while tumbling, else 0. */
  tumble: number;
  /** A perch not to land on again (the one hopped down from). */
  skip: string | null;
}

export const new_fall = (x: number, y: number, vx = 0, vy = 0, tumble = 0, skip: string | null = null): Fall => ({ x, y, vx, vy, bounces: 0, elapsed: 0, maxDown: 0, tumble, skip });

export function fall_step(f: Fall, world: PetWorld, dt: number, heads: readonly Surface[] = []): { landed: Surface | null; bounced: boolean } {
  const h = clamp(dt, 0, 1 / 30);
  f.vx = clamp(f.vx, -1800, 1800);
  f.vy = clamp(f.vy, -2400, 2400);
  const prevY = f.y;
  f.vy += G * h;
  f.x += f.vx * h;
  f.y += f.vy * h;
  f.elapsed += h;
  if (f.x < world.minX) {
    f.x = world.minX;
    f.vx = Math.abs(f.vx) * 0.5;
  } else if (f.x > world.maxX) {
    f.x = world.maxX;
    f.vx = -Math.abs(f.vx) * 0.5;
  }
  if (f.y < world.ceiling) {
    f.y = world.ceiling;
    f.vy = Math.abs(f.vy) * 0.3;
  }
  f.maxDown = Math.max(f.maxDown, f.vy);
  if (f.vy > 0) {
    let hit: Surface | null = null;
    for (const s of [...world.surfaces, ...heads]) {
      if (s.id === f.skip) continue;
      if (!s.floor && (f.x < s.left - 6 || f.x > s.right + 6)) continue;
      if (prevY <= s.top + 1 && f.y >= s.top && (!hit || s.top < hit.top)) hit = s;
    }
    if (hit) {
      f.y = hit.top;
      if (f.vy > 700 && f.bounces < 2) {
        f.vy = -f.vy * 0.32;
        f.vx *= 0.6;
        f.bounces++;
        return { landed: null, bounced: true };
      }
      return { landed: hit, bounced: false };
    }
  }
  if (f.elapsed >= 4) {
    const floor = floor_of(world);
    f.y = floor.top;
    return { landed: floor, bounced: false };
  }
  return { landed: null, bounced: false };
}

export function jump_velocity(a: { x: number; y: number }, b: { x: number; y: number }, lift: number): { vx: number; vy: number } {
  const apex = Math.min(a.y, b.y) - lift;
  const vy = -Math.sqrt(2 * G * Math.max(1, a.y - apex));
  const up = -vy / G;
  const down = Math.sqrt((2 * Math.max(1, b.y - apex)) / G);
  return { vx: (b.x - a.x) / (up + down), vy };
}

const K = (2 * Math.PI / 0.4) ** 2;
const DAMPING = 2 * (1 - 0.3) * Math.sqrt(K);

export class Spring {
  x = 0;
  v = 0;
  step(dt: number) {
    const h = clamp(dt, 0, 1 / 30);
    this.v += (-K * this.x - DAMPING * this.v) * h;
    this.x += this.v * h;
    if (Math.abs(this.x) < 0.25 && Math.abs(this.v) < 1) this.x = this.v = 0;
  }
  get settled() {
    return this.x === 0 && this.v === 0;
  }
}

export type WanderPlan = { kind: 'stay' } | { kind: 'walk'; x: number } | { kind: 'hop'; surface: Surface; x: number };

/** Where an idle pet goes next: a stroll on its perch, along the floor, or a hop to another perch. */
export function plan_wander(
  at: { x: number; surface: Surface },
  world: PetWorld,
  random: Random,
  petsOn: (surfaceId: string) => number,
): WanderPlan {
  const r = random();
  const s = at.surface;
  const floor = floor_of(world);
  const others = world.surfaces.filter((o) => !o.floor && o.id !== s.id);
  if (r < 0.2 && !s.floor) {
    if (s.right - s.left < 80) return { kind: 'stay' };
    const x = x_of_spot(s, random());
    return Math.abs(x - at.x) < 24 ? { kind: 'stay' } : { kind: 'walk', x };
  }
  if (r < 0.45 || others.length === 0) {
    const d = Math.min(480, (floor.right - floor.left - 40) / 2) * (0.5 + 0.5 * random());
    let right = true;
    if (at.x - d < floor.left + 20) right = true;
    else if (at.x + d > floor.right - 20 || random() < 0.5) right = false;
    const x = at.x + (right ? d : -d);
    if (s.floor) return Math.abs(x - at.x) < 24 ? { kind: 'stay' } : { kind: 'walk', x };
    return { kind: 'hop', surface: floor, x };
  }
  const weights = others.map((o) => 1 / (1 + petsOn(o.id)) ** 2);
  let pick = random() * weights.reduce((a, b) => a + b, 0);
  let target = others[others.length - 1]!;
  for (let i = 0; i < others.length; i++) {
    pick -= weights[i]!;
    if (pick <= 0) {
      target = others[i]!;
      break;
    }
  }
  return { kind: 'hop', surface: target, x: target.left + (target.right - target.left) * (0.15 + 0.7 * random()) };
}

/** What a body needs from the crowd it belongs to. */
export interface CrowdLink {
  heads(self: string): Surface[];
  ride(rider: string, carrier: string, x: number): boolean;
  landed(id: string, speed: number): void;
  nudge(id: string, dir: number): void;
  pose(id: string): CrowdPose;
  taken(self: string, perch: string): number[];
  perchOf(id: string): { perch: string | null; surface: Surface | null } | null;
}

export type BodyMode = 'rest' | 'held' | 'fall';

export interface CrowdBody {
  id: string;
  x: number;
  y: number;
  vx: number;
  perch: string | null;
  mode: 'held' | 'fall' | 'walk' | 'rest';
  half: number;
  height: number;
}

export interface Measured {
  surfaces: readonly Surface[];
  width: number;
}

export interface BodyOptions {
  id: string;
  unit: number;
  random: Random;
  reduced?: boolean;
  wander?: boolean;
  crowd?: CrowdLink | null;
  onPerch?: (perch: string | null) => void;
}

export class PetBody {
  readonly id: string;
  unit: number;
  random: Random;
  reduced: boolean;
  wander: boolean;
  crowd: CrowdLink | null;
  onPerch: (perch: string | null) => void;

  mode: BodyMode = 'fall';
  perch: string | null = null;
  surface: Surface | null = null;
  spot = 0;
  feet = { x: 0, y: 0 };
  walkTarget: number | null = null;
  nextWander = 0;
  springX = new Spring();
  springY = new Spring();
  swing = 0;
  facingLeft = false;
  fall: Fall | null = null;
  squishAt = -Infinity;
  lastPoke = -Infinity;
  riding = false;
  placed = false;
  pressed = false;
  stopped = false;
  world: PetWorld | null = null;
  now = 0;
  /** Called when the crowd moves this pet, so a resting pet's loop picks it up at once. */
  wake: () => void = () => {};
  private remainder = 0;
  private lastScrollAt = -Infinity;

  constructor(o: BodyOptions) {
    this.id = o.id;
    this.unit = o.unit;
    this.random = o.random;
    this.reduced = o.reduced ?? false;
    this.wander = o.wander ?? false;
    this.crowd = o.crowd ?? null;
    this.onPerch = o.onPerch ?? (() => {});
  }

  get half() {
    return 7 * this.unit;
  }
  get height() {
    return 10 * this.unit;
  }

  crowdView(): CrowdBody | null {
    if (this.stopped || !this.placed || this.reduced) return null;
    const walking = this.mode === 'rest' && this.walkTarget !== null;
    const speed = this.crowd?.pose(this.id).speed ?? 1;
    return {
      id: this.id,
      x: this.feet.x + this.springX.x,
      y: this.feet.y,
      vx: this.fall ? this.fall.vx : walking ? (this.walkTarget! < this.feet.x ? -1 : 1) * WALK_SPEED * speed : 0,
      perch: this.perch,
      mode: this.mode === 'rest' ? (walking ? 'walk' : 'rest') : this.mode,
      half: this.half,
      height: this.height,
    };
  }

  /** At rest: not falling, held or walking, with its springs settled. */
  get atRest() {
    return this.mode === 'rest' && this.walkTarget === null && this.springX.settled && this.springY.settled && Math.abs(this.swing) < 0.05;
  }

  /**
   * Takes a new measurement of the page; says whether the pet has anything to do for it (to be
   * placed, to move, to fall): a resting pet whose perch stayed put needs no frame.
   */
  setWorld(m: Measured, now = this.now): boolean {
    this.world = make_world(m.surfaces, m.width, this.unit);
    if (this.mode !== 'rest' || this.riding || !this.perch) return true;
    const s = this.world.surfaces.find((x) => x.id === this.perch);
    if (!s) {
      this.dropFrom(this.feet.x, this.feet.y);
      return true;
    }
    const was = { x: this.feet.x, y: this.feet.y, target: this.walkTarget };
    const moved = s.top - this.feet.y;
    this.surface = s;
    if (this.walkTarget !== null) {
      this.walkTarget = clamp(this.walkTarget, s.left + 14, Math.max(s.left + 14, s.right - 14));
      this.feet.x = clamp(this.feet.x, s.left, s.right);
      this.spot = spot_of(s, this.feet.x);
    } else this.feet.x = x_of_spot(s, this.spot);
    this.feet.y = s.top;
    // Something drawn later (a banner loading above, a control) may now stand where it rests or heads.
    const x = this.walkTarget ?? this.feet.x;
    if (this.blockedAt(s, x)) {
      const to = this.spotOn(s, x);
      if (to !== x && !this.blockedAt(s, to)) {
        if (this.reduced) {
          this.feet.x = to;
          this.spot = spot_of(s, to);
          this.walkTarget = null;
        } else this.walkTarget = to;
      }
    }
    const nudged = Math.abs(moved) > 8 && now - this.lastScrollAt > 0.4;
    if (nudged) this.crowd?.nudge(this.id, Math.sign(moved));
    return nudged || !this.placed || this.feet.x !== was.x || this.feet.y !== was.y || this.walkTarget !== was.target;
  }

  scrolled(now: number) {
    this.lastScrollAt = now;
  }

  /** Lands on the first perch 30 pixels from its right end, or drops from the ceiling. */
  enter(firstPerch: string | null, fraction: number) {
    const w = this.world;
    if (!w) return;
    const s = firstPerch ? w.surfaces.find((x) => x.id === firstPerch) : undefined;
    if (s) this.standOn(s, s.right - 30, false);
    else this.dropFrom(w.minX + fraction * (w.maxX - w.minX) || fraction * w.maxX, w.ceiling);
    this.placed = true;
  }

  /** Where on a surface, near x, this pet would stand: clear of other pets and of what the page shows. */
  private spotOn(s: Surface, x: number, within = Infinity) {
    const taken = this.perchTaken(s.id);
    return s.floor ? free_spot(s, x, taken) : spot_near(s, x, taken, this.half, within);
  }

  /** Whether standing at x would cover a blocked range: the body itself on a perch, its clearance on the floor. */
  private blockedAt(s: Surface, x: number) {
    const blocked = s.blocked ?? [];
    const reach = s.floor ? CLEARANCE : this.half;
    return blocked.some(([l, r]) => x + reach > l && x - reach < r);
  }

  private standOn(s: Surface, x: number, settle: boolean) {
    const at = this.spotOn(s, x, s.blocked?.length ? 120 : Infinity);
    if (settle && !this.reduced) {
      this.springX.x = x - at;
      this.squishAt = this.now;
    }
    this.mode = 'rest';
    this.fall = null;
    this.riding = false;
    this.surface = s;
    this.perch = s.id;
    this.feet = { x: at, y: s.top };
    this.spot = spot_of(s, at);
    this.walkTarget = null;
    this.lastPoke = this.now;
    this.nextWander = this.now + 10 + 20 * this.random();
    this.onPerch(s.id);
  }

  private perchTaken(perch: string) {
    return this.crowd?.taken(this.id, perch) ?? [];
  }

  private land(s: Surface, x: number, y: number) {
    const speed = this.fall?.maxDown ?? 0;
    if (s.id.startsWith('pet:')) {
      const carrier = s.id.slice(4);
      const held = this.crowd?.perchOf(carrier);
      if (held?.surface && this.crowd?.ride(this.id, carrier, x)) {
        this.mode = 'rest';
        this.fall = null;
        this.riding = true;
        this.perch = held.perch;
        this.surface = held.surface;
        this.spot = spot_of(held.surface, x);
        this.feet = { x, y };
        this.walkTarget = null;
        this.lastPoke = this.now;
        this.onPerch(held.perch);
        return;
      }
      this.fall = new_fall(x, y - 1, this.fall?.vx ?? 0, 0, 0, s.id);
      return;
    }
    this.standOn(s, x, true);
    if (speed > 300) this.crowd?.landed(this.id, speed);
  }

  /** Starts falling from a point; under reduced motion the fall ends at once. */
  launch(x: number, y: number, vx: number, vy: number, tumble = 0, skip: string | null = null) {
    this.mode = 'fall';
    this.riding = false;
    this.walkTarget = null;
    this.fall = new_fall(x, y, vx, vy, tumble, skip);
    this.feet = { x, y };
    this.perch = null;
    this.onPerch(null);
    if (this.reduced) this.settleFall();
    this.wake();
  }

  dropFrom(x: number, y: number) {
    this.launch(x, y, 0, 0);
  }

  private settleFall() {
    if (!this.world) return;
    for (let t = 0; t < 5 && this.fall; t += STEP) this.fallStep(STEP);
    if (this.fall) {
      const floor = floor_of(this.world);
      this.land(floor, this.fall.x, floor.top);
    }
  }

  private fallStep(h: number) {
    const f = this.fall!;
    const { landed, bounced } = fall_step(f, this.world!, h, this.crowd?.heads(this.id) ?? []);
    this.feet = { x: f.x, y: f.y };
    if (!this.reduced) this.swing = f.tumble ? 30 * Math.cos(14 * f.elapsed) * f.tumble : clamp(f.vx / 40, -30, 30);
    if (bounced && !this.reduced) this.squishAt = this.now;
    if (landed) this.land(landed, f.x, landed.top);
  }

  /** Advances by a frame's time in fixed steps, carrying the remainder; returns whether it moved. */
  advance(dt: number, now: number, mayWander = true): boolean {
    const start = `${this.feet.x}|${this.feet.y}|${this.springX.x}|${this.springY.x}|${this.swing}`;
    this.remainder += clamp(dt, 0, MAX_FRAME);
    const base = now - this.remainder;
    let i = 0;
    while (this.remainder >= STEP - 1e-9) {
      this.remainder -= STEP;
      i++;
      this.now = base + i * STEP;
      this.step(STEP, mayWander);
    }
    this.now = now;
    return start !== `${this.feet.x}|${this.feet.y}|${this.springX.x}|${this.springY.x}|${this.swing}` || this.mode === 'fall';
  }

  private step(h: number, mayWander: boolean) {
    if (!this.world || this.stopped) return;
    if (this.mode === 'held') {
      this.swing *= Math.exp(-10 * h);
      return;
    }
    if (this.mode === 'fall' && this.fall) {
      this.fallStep(h);
      return;
    }
    this.springX.step(h);
    this.springY.step(h);
    this.swing *= Math.exp(-10 * h);
    if (Math.abs(this.swing) < 0.05) this.swing = 0;
    const pose = this.crowd?.pose(this.id) ?? NEUTRAL_POSE;
    if (this.riding) {
      if (pose.riding) this.feet = { x: pose.riding.x, y: pose.riding.y };
      return;
    }
    if (this.walkTarget !== null) this.walk(h, pose.speed);
    else if (mayWander) this.maybeWander(pose);
  }

  private walk(h: number, speed: number) {
    let left = h;
    while (left > 0 && this.walkTarget !== null) {
      const dt = Math.min(left, 1 / 20);
      left -= dt;
      const d = this.walkTarget - this.feet.x;
      if (Math.abs(d) <= 1) {
        this.feet.x = this.walkTarget;
        this.walkTarget = null;
        break;
      }
      this.facingLeft = d < 0;
      this.feet.x += Math.sign(d) * Math.min(Math.abs(d), WALK_SPEED * speed * dt);
    }
    if (this.surface) this.spot = spot_of(this.surface, this.feet.x);
  }

  private maybeWander(pose: CrowdPose) {
    if (!this.wander || this.reduced || this.pressed || pose.lying || pose.tilt !== 0 || this.now < this.nextWander) return;
    const s = this.surface;
    if (!s || !this.world?.surfaces.some((x) => x.id === s.id)) return;
    this.nextWander = this.now + 10 + 20 * this.random();
    const plan = plan_wander({ x: this.feet.x, surface: s }, this.world, this.random, (id) => (this.crowd?.taken(this.id, id).length ?? 0));
    if (plan.kind === 'walk') this.walkTo(plan.x);
    else if (plan.kind === 'hop') this.hopTo(plan.surface, plan.x);
  }

  walkTo(x: number) {
    const s = this.surface;
    if (!s || this.mode !== 'rest' || this.riding) return;
    this.walkTarget = s.floor ? free_spot(s, x, this.perchTaken(s.id)) : spot_near(s, x, this.perchTaken(s.id), this.half);
  }

  stopWalk() {
    this.walkTarget = null;
  }

  hopTo(s: Surface, x: number) {
    if (this.reduced) {
      this.standOn(s, x, false);
      return;
    }
    const a = this.feet;
    const b = { x, y: s.top };
    const ceiling = this.world?.ceiling ?? 0;
    const base = b.y < a.y ? 40 : 18;
    const lift = Math.max(base, Math.min(0.3 * Math.abs(b.x - a.x), Math.min(a.y, b.y) - ceiling - 8));
    const v = jump_velocity(a, b, lift);
    this.facingLeft = b.x < a.x;
    const skip = b.y > a.y ? this.perch : null;
    this.launch(a.x, a.y, v.vx, v.vy, 0, skip);
  }

  /** Goes to a perch by its name, when it is measured. */
  goTo(perch: string) {
    const s = this.world?.surfaces.find((x) => x.id === perch);
    if (!s || this.mode === 'held') return false;
    if (this.perch === perch && this.mode === 'rest' && !this.riding) return true;
    this.hopTo(s, s.right - 30);
    return true;
  }

  knock() {
    if (this.mode !== 'rest' || !this.placed || this.pressed) return;
    const dir = this.random() < 0.5 ? -1 : 1;
    if (this.reduced) {
      this.launch(this.feet.x, this.feet.y - 1, 0, 0, 0, this.perch);
      return;
    }
    this.launch(this.feet.x, this.feet.y - 1, dir * (120 + 260 * this.random()), -(380 + 360 * this.random()), dir);
  }

  grab() {
    this.mode = 'held';
    this.riding = false;
    this.walkTarget = null;
    this.fall = null;
    this.perch = null;
    this.onPerch(null);
  }

  holdAt(x: number, y: number) {
    if (this.mode !== 'held') return;
    if (!this.reduced) this.swing = clamp(this.swing + (x - this.feet.x) * 0.8, -30, 30);
    // Never below the floor: a throw from there would cross no surface.
    const floorTop = this.world ? floor_of(this.world).top : Infinity;
    this.feet = { x, y: Math.min(y, floorTop) };
  }

  throwWith(vx: number, vy: number) {
    if (this.mode !== 'held') return;
    this.launch(this.feet.x, this.feet.y, vx, vy);
  }

  push(dv: number) {
    if (this.fall) this.fall.vx += dv;
    else if (this.mode === 'rest' && !this.reduced) this.springX.v += 0.9 * dv;
    this.wake();
  }

  squish() {
    if (!this.reduced) this.squishAt = this.now;
    this.lastPoke = this.now;
  }

  setReduced(reduced: boolean) {
    this.reduced = reduced;
    if (!reduced) return;
    this.springX.x = this.springX.v = this.springY.x = this.springY.v = 0;
    this.swing = 0;
    this.walkTarget = null;
    if (this.mode === 'fall') this.settleFall();
  }
}
