import { NEUTRAL_POSE, type CrowdPose } from '../sprites/animate';
import type { CrowdBody, CrowdLink, PetBody } from './body';
import { seeded_random, type Random } from './random';
import type { Surface } from './world';

// The crowd of live pets: bumps, stacks of riders, wobbles and tip-overs, in fixed steps shared by all pets.

export type Lively = 'off' | 'calm' | 'playful';
type Phase = 'wobble' | 'tumble' | 'tip' | 'down' | 'rise';

interface Posture {
  phase: Phase;
  t: number;
  dur: number;
  dir: number;
  amp: number;
  mayTip: boolean;
}

interface Ride {
  carrier: string;
  perch: string | null;
  off: number;
  dwell: number;
  leaving: { left: number; x: number; y: number; vx: number; vy: number } | null;
}

interface Member {
  posture: Posture | null;
  ride: Ride | null;
  squash: { left: number; len: number } | null;
  hop: number;
  noWobbleUntil: number;
  lastNudge: number;
}

export const TROUPE_STEP = 1 / 60;
const MAX_BODIES = 6;

const new_member = (): Member => ({ posture: null, ride: null, squash: null, hop: 0, noWobbleUntil: 0, lastNudge: -Infinity });

export class PetTroupe implements CrowdLink {
  lively: Lively;
  random: Random;
  time = 0;
  bumps = 0;
  private bodies = new Map<string, PetBody>();
  private members = new Map<string, Member>();
  private cooldowns = new Map<string, number>();
  private avoid = new Map<string, number>();
  private last: number | null = null;
  private acc = 0;
  private counter = 0;

  constructor(lively: Lively = 'calm', random: Random = seeded_random(Date.now())) {
    this.lively = lively;
    this.random = random;
  }

  nextId() {
    return `g${++this.counter}`;
  }

  join(body: PetBody) {
    this.bodies.set(body.id, body);
    body.crowd = this;
  }

  leave(id: string) {
    for (const [rid, m] of this.members) if (m.ride?.carrier === id) this.tumbleOff(rid, m);
    this.bodies.delete(id);
    this.members.delete(id);
  }

  setLively(l: Lively) {
    if (l === this.lively) return;
    this.lively = l;
    if (l === 'off') {
      this.members.clear();
      this.cooldowns.clear();
      this.avoid.clear();
      this.last = null;
      this.acc = 0;
    } else if (l === 'calm') {
      for (const [id, m] of this.members) {
        m.posture = null;
        if (m.ride) {
          m.ride = null;
          const b = this.bodies.get(id);
          if (b) b.riding = false;
        }
      }
    }
  }

  /** The next step after time the page was hidden starts from nothing. */
  resume() {
    this.last = null;
    this.acc = 0;
  }

  private member(id: string) {
    let m = this.members.get(id);
    if (!m) {
      m = new_member();
      this.members.set(id, m);
    }
    return m;
  }

  private active(): [PetBody, CrowdBody][] {
    const out: [PetBody, CrowdBody][] = [];
    for (const b of this.bodies.values()) {
      const v = b.crowdView();
      if (v) out.push([b, v]);
      if (out.length >= MAX_BODIES) break;
    }
    return out;
  }

  /** Called by every pet each frame; the first call in a frame steps the crowd. */
  stepAt(nowS: number) {
    if (this.lively === 'off') return;
    if (this.last !== null && nowS - this.last < 0.015) return;
    const dt = this.last === null ? 0 : Math.min(0.1, nowS - this.last);
    this.last = nowS;
    this.acc += dt;
    while (this.acc >= TROUPE_STEP - 1e-9) {
      this.acc -= TROUPE_STEP;
      this.tick(TROUPE_STEP);
    }
  }

  tick(h: number) {
    this.time += h;
    const active = this.active();
    const ids = new Set(active.map(([b]) => b.id));
    for (const [id, m] of this.members) {
      if (!ids.has(id) && !m.ride) continue;
      if (m.squash && (m.squash.left -= h) <= 0) m.squash = null;
      if (m.hop > 0) m.hop = Math.max(0, m.hop - h);
      this.advancePosture(id, m, h);
    }
    for (const [b] of active) if (b.mode === 'held') this.member(b.id).posture = null;
    this.updateRiders(h);
    this.resolveBumps(active);
    for (const [k, until] of this.cooldowns) if (until <= this.time) this.cooldowns.delete(k);
    for (const [k, until] of this.avoid) if (until <= this.time) this.avoid.delete(k);
  }

  private startPosture(id: string, p: Omit<Posture, 't'>) {
    this.member(id).posture = { ...p, t: 0 };
    this.bodies.get(id)?.stopWalk();
  }

  private advancePosture(id: string, m: Member, h: number) {
    const p = m.posture;
    if (!p) return;
    p.t += h;
    if (p.t < p.dur) return;
    switch (p.phase) {
      case 'wobble':
        m.posture = null;
        if (p.mayTip) this.tryTip(id, p.dir);
        break;
      case 'tip':
        m.posture = { ...p, phase: 'down', t: 0, dur: 1.4 + 1.4 * this.random() };
        m.squash = { left: 0.35, len: 0.35 };
        break;
      case 'down':
        m.posture = { ...p, phase: 'rise', t: 0, dur: 0.55 };
        break;
      case 'rise':
        m.posture = null;
        m.squash = { left: 0.35, len: 0.35 };
        break;
      case 'tumble':
        m.posture = null;
        break;
    }
  }

  private tryTip(id: string, dir: number) {
    const b = this.bodies.get(id);
    if (!b || b.mode !== 'rest' || b.riding || !b.surface) return;
    const level = this.level(id);
    for (const d of [dir, -dir]) {
      const x = b.feet.x;
      const from = d > 0 ? x - 0.4 * b.half : x - 1.15 * b.height;
      const to = d > 0 ? x + 1.15 * b.height : x + 0.4 * b.half;
      const blocked = level > 0 ? [] : (b.surface.blocked ?? []);
      const clear =
        blocked.every(([l, r]) => to <= l || from >= r) &&
        [...this.bodies.values()].every((o) => o === b || o.perch !== b.perch || o.feet.x < from || o.feet.x > to);
      if (clear) {
        this.startPosture(id, { phase: 'tip', dur: 0.4, dir: d, amp: 1, mayTip: false });
        return;
      }
    }
  }

  private wobble(id: string, amp: number, mayTip: boolean) {
    const m = this.member(id);
    if (this.time < m.noWobbleUntil) return;
    this.startPosture(id, { phase: 'wobble', dur: 0.8, dir: this.random() < 0.5 ? -1 : 1, amp, mayTip });
  }

  /** How many pets stand below this one in its stack. */
  level(id: string): number {
    let n = 0;
    let m = this.members.get(id);
    while (m?.ride && n < 5) {
      n++;
      m = this.members.get(m.ride.carrier);
    }
    return n;
  }

  private carrying(id: string) {
    for (const m of this.members.values()) if (m.ride && m.ride.carrier === id && !m.ride.leaving) return true;
    return false;
  }

  private lying(id: string) {
    const p = this.members.get(id)?.posture;
    return !!p && (p.phase === 'tip' || p.phase === 'down' || p.phase === 'rise');
  }

  heads(self: string): Surface[] {
    if (this.lively !== 'playful') return [];
    const out: Surface[] = [];
    for (const [b, v] of this.active()) {
      if (b.id === self || (v.mode !== 'rest' && v.mode !== 'walk') || !b.perch) continue;
      if (this.lying(b.id) || this.carrying(b.id) || this.members.get(b.id)?.ride?.leaving || this.level(b.id) >= 2) continue;
      if (this.avoid.has(`${self}|${b.id}`)) continue;
      const point = this.point(b);
      out.push({ id: `pet:${b.id}`, left: point.x - 0.8 * b.half, right: point.x + 0.8 * b.half, top: point.y - 0.9 * b.height });
    }
    return out;
  }

  /** Where a pet stands: its feet, or on its carrier's head. */
  private point(b: PetBody): { x: number; y: number } {
    const ride = this.members.get(b.id)?.ride;
    if (ride) {
      const c = this.bodies.get(ride.carrier);
      if (c) {
        const cp = this.point(c);
        return { x: cp.x + ride.off, y: cp.y - 0.9 * c.height };
      }
    }
    return { x: b.feet.x + b.springX.x, y: b.feet.y };
  }

  ride(rider: string, carrier: string, x: number): boolean {
    const c = this.bodies.get(carrier);
    if (this.lively !== 'playful' || !c || this.carrying(carrier) || this.level(carrier) >= 2 || this.lying(carrier)) return false;
    const half = c.half;
    const cp = this.point(c);
    const third = this.level(carrier) === 1;
    this.member(rider).ride = {
      carrier,
      perch: c.perch,
      off: Math.max(-half / 2, Math.min(half / 2, x - cp.x)),
      dwell: third ? 3 + 3 * this.random() : 7 + 7 * this.random(),
      leaving: null,
    };
    this.member(rider).squash = { left: 0.3, len: 0.35 };
    this.member(carrier).squash = { left: 0.4, len: 0.35 };
    return true;
  }

  private tumbleOff(id: string, m: Member) {
    const ride = m.ride;
    const b = this.bodies.get(id);
    if (!ride || ride.leaving || !b) return;
    const p = this.point(b);
    const dir = this.random() < 0.5 ? -1 : 1;
    ride.leaving = { left: 0.55, x: p.x, y: p.y, vx: dir * (90 + 80 * this.random()), vy: -220 };
    m.posture = { phase: 'tumble', t: 0, dur: 0.55, dir, amp: 1, mayTip: false };
  }

  private updateRiders(h: number) {
    for (const [id, m] of this.members) {
      const ride = m.ride;
      if (!ride) continue;
      const b = this.bodies.get(id);
      if (!b) {
        m.ride = null;
        continue;
      }
      if (ride.leaving) {
        ride.leaving.left -= h;
        if (ride.leaving.left <= 0) this.launchOff(id, m);
        continue;
      }
      const c = this.bodies.get(ride.carrier);
      const cp = c ? this.members.get(c.id)?.posture : null;
      const shaken = cp && !(cp.phase === 'wobble' && cp.t < 0.3);
      if (!c || c.mode !== 'rest' || c.perch !== ride.perch || shaken) {
        this.tumbleOff(id, m);
        continue;
      }
      ride.dwell -= h;
      if (ride.dwell <= 0) {
        if (this.level(id) === 1) {
          const p = this.point(b);
          const dir = this.random() < 0.5 ? -1 : 1;
          ride.leaving = { left: 0, x: p.x, y: p.y, vx: dir * (70 + 50 * this.random()), vy: -330 };
          this.launchOff(id, m);
        } else this.tumbleOff(id, m);
      }
    }
  }

  private launchOff(id: string, m: Member) {
    const ride = m.ride!;
    const l = ride.leaving!;
    m.ride = null;
    this.avoid.set(`${id}|${ride.carrier}`, this.time + 1.6);
    this.bodies.get(id)?.launch(l.x, l.y, l.vx, l.vy, m.posture?.phase === 'tumble' ? m.posture.dir : 0);
  }

  private resolveBumps(active: [PetBody, CrowdBody][]) {
    const ok = active.filter(([b, v]) => v.mode !== 'held' && !this.members.get(b.id)?.ride && !this.lying(b.id));
    for (let i = 0; i < ok.length; i++) {
      for (let j = i + 1; j < ok.length; j++) {
        const [a, va] = ok[i]!;
        const [b, vb] = ok[j]!;
        if (Math.abs(va.x - vb.x) >= 0.75 * (va.half + vb.half) || Math.abs(va.y - vb.y) >= 0.8 * Math.min(va.height, vb.height)) continue;
        const key = a.id < b.id ? `${a.id}|${b.id}` : `${b.id}|${a.id}`;
        if (this.cooldowns.has(key)) continue;
        this.cooldowns.set(key, this.time + 1.5);
        this.bumps++;
        const aFirst = va.x < vb.x || (va.x === vb.x && a.id < b.id);
        const diff = Math.abs(va.vx - vb.vx);
        const strength = Math.min(220, Math.max(60, 60 + 0.5 * diff));
        const hard = diff > 280;
        const hit = (body: PetBody, v: CrowdBody, other: CrowdBody, dir: number) => {
          const still = v.mode === 'rest' && other.mode !== 'rest';
          body.push(dir * strength * (still ? 0.6 : 1));
          if (v.mode === 'walk' && this.random() < 0.7) {
            const s = body.surface;
            if (s) body.walkTarget = Math.max(s.left + 14, Math.min(s.right - 14, body.feet.x + (body.feet.x - body.walkTarget!)));
            body.nextWander = Math.max(body.nextWander, body.now + 3);
          }
          const m = this.member(body.id);
          m.squash = { left: hard ? 0.45 : 0.3, len: 0.35 };
          if (this.random() < 0.5) m.hop = 0.32;
          if (this.lively === 'playful' && hard && v.mode !== 'fall' && !m.posture && this.random() < 0.7) this.wobble(body.id, 1, this.random() < 0.4);
        };
        hit(a, va, vb, aFirst ? -1 : 1);
        hit(b, vb, va, aFirst ? 1 : -1);
      }
    }
  }

  landed(id: string, speed: number) {
    if (this.lively === 'playful' && speed > 1700 && this.random() < 0.35) this.wobble(id, 1, this.random() < 0.4);
  }

  nudge(id: string, _dir: number) {
    if (this.lively !== 'playful') return;
    const m = this.member(id);
    const b = this.bodies.get(id);
    if (!b || b.mode !== 'rest' || this.time - m.lastNudge < 8) return;
    m.lastNudge = this.time;
    this.wobble(id, 0.7, false);
  }

  taken(self: string, perch: string): number[] {
    const xs: number[] = [];
    for (const b of this.bodies.values()) if (b.id !== self && b.perch === perch && b.mode === 'rest' && !b.riding && b.placed) xs.push(b.feet.x);
    return xs;
  }

  perchOf(id: string) {
    const b = this.bodies.get(id);
    return b ? { perch: b.perch, surface: b.surface } : null;
  }

  pose(id: string): CrowdPose {
    const m = this.members.get(id);
    if (!m || this.lively === 'off') return NEUTRAL_POSE;
    let tilt = 0;
    const p = m.posture;
    if (p) {
      const q = Math.min(1, p.t / p.dur);
      if (p.phase === 'wobble') tilt = p.dir * p.amp * 14 * Math.sin(2 * Math.PI * 3.2 * p.t) * (1 - q);
      else if (p.phase === 'tumble') tilt = p.dir * p.amp * 20 * Math.sin(2 * Math.PI * 2.4 * p.t) * (1 - 0.6 * q);
      else if (p.phase === 'tip') tilt = p.dir * 90 * q * q;
      else if (p.phase === 'down') tilt = p.dir * (90 - 3 * Math.exp(-9 * p.t) * Math.cos(26 * p.t));
      else tilt = p.dir * 90 * (1 - q) ** 2;
    }
    const carrying = this.carrying(id);
    const b = this.bodies.get(id);
    const riding = m.ride && b ? (m.ride.leaving ? { x: m.ride.leaving.x, y: m.ride.leaving.y } : this.point(b)) : null;
    return {
      tilt,
      hop: m.hop > 0 ? Math.sin((1 - m.hop / 0.32) * Math.PI) * 0.9 : 0,
      squash: m.squash ? (m.squash.left / m.squash.len) ** 2 : 0,
      lying: this.lying(id),
      riding,
      speed: carrying ? 0.5 : 1,
      busy: !!p || !!m.ride || !!m.squash || m.hop > 0 || carrying,
      carrying,
    };
  }

  /** For tests and the layer: whether a pet rides and on whom. */
  carrierOf(id: string): string | null {
    return this.members.get(id)?.ride?.carrier ?? null;
  }

  postureOf(id: string): Phase | null {
    return this.members.get(id)?.posture?.phase ?? null;
  }

  tipNow(id: string, dir = 1) {
    this.startPosture(id, { phase: 'tip', dur: 0.4, dir, amp: 1, mayTip: false });
  }
}
