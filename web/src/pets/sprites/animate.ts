import { DEFAULT_POSE, type GlyphName, type PetPose } from './sprite';

// What a live pet shows at a moment: its pose, lift, scale, tilt and the glyphs around it.

export type PetMood = 'idle' | 'listening' | 'thinking' | 'working' | 'talking' | 'asking' | 'happy' | 'sad' | 'sleeping' | 'petted';

export type GlyphInk = 'body' | 'ink' | 'muted' | 'heart' | 'tear';

export interface Glyph {
  glyph: GlyphName;
  ink: GlyphInk;
  x: number;
  y: number;
  alpha: number;
}

export interface PetFrame {
  pose: PetPose;
  lift: number;
  scaleX: number;
  scaleY: number;
  tilt: number;
  glyphs: Glyph[];
}

/** The sprite's origin on the 36 × 26 canvas. */
export const ORIGIN = { x: 10, y: 12 } as const;
export const FEET_ROW = 24;
export const CANVAS_UNITS = { width: 36, height: 26 } as const;

/** A repeatable random number in 0..1 for an integer. */
export function noise(x: number): number {
  const v = Math.sin(12.9898 * x + 78.233) * 43758.5453;
  return v - Math.floor(v);
}

const frac = (x: number) => x - Math.floor(x);

/** Seconds an asking pet bobs before it holds still. */
export const ASK_BOB_S = 6;

export interface AnimateInput {
  mood: PetMood;
  /** Seconds on the pet's clock. */
  t: number;
  /** Seconds in the current mood. */
  moodT: number;
  walking?: boolean;
  held?: boolean;
  swing?: number;
  /** Seconds since the last squish, or null. */
  sinceSquish?: number | null;
  reduced?: boolean;
}

function blinking(t: number): boolean {
  const k = Math.floor(t / 3.6);
  const p = t - 3.6 * k - 2.8 * noise(k);
  return p >= 0 && p < 0.14;
}

export function animate_pet({ mood, t, moodT, walking = false, held = false, swing = 0, sinceSquish = null, reduced = false }: AnimateInput): PetFrame {
  const o = ORIGIN;
  let pose: PetPose = { ...DEFAULT_POSE };
  let lift = 0;
  let scaleX = 1;
  let scaleY = 1;
  let tilt = 0;
  const glyphs: Glyph[] = [];
  const gaze = noise(Math.floor(t / 2.7) + 7) > 0.45 ? 1 : 0;
  const legsAt = (e: number): PetPose['legs'] => (Math.floor(e) % 2 === 0 ? 'stepLeft' : 'stepRight');

  if (held) {
    pose = { ...pose, eyes: 'open', pupil: [1, 0], mouth: 'open', ears: ['perk', 'perk'], legs: legsAt(t / 0.1) };
    scaleY = 1.04;
    tilt = swing + 3 * Math.sin(9 * t);
    glyphs.push({ glyph: 'drop', ink: 'tear', x: o.x + 15, y: o.y + 2, alpha: 1 });
  } else {
    switch (mood) {
      case 'idle': {
        pose = { ...pose, pupil: [gaze, 1] };
        lift = 0.35 * Math.sin(2.2 * t);
        scaleY = 1 + 0.02 * Math.sin(2.2 * t + 1.2);
        const k = Math.floor(t / 5);
        if (noise(k + 31) > 0.55 && t - 5 * k < 0.3) pose = { ...pose, ears: noise(k + 3) > 0.5 ? ['perk', 'up'] : ['up', 'perk'] };
        break;
      }
      case 'listening':
        pose = { ...pose, ears: ['perk', 'perk'] };
        lift = 0.3 * Math.sin(3 * t);
        tilt = 4;
        break;
      case 'thinking': {
        pose = { ...pose, pupil: [Math.floor(t / 0.9) % 2, 0], mouth: 'small' };
        tilt = 4 * Math.sin(1.6 * t);
        lift = 0.3 * Math.sin(3.2 * t);
        const lit = Math.floor(3 * t) % 4;
        for (let i = 0; i < 3; i++) glyphs.push({ glyph: 'dot', ink: 'ink', x: o.x + 6 + 2 * i, y: o.y - 3, alpha: i < lit ? 1 : 0.25 });
        break;
      }
      case 'working': {
        const e = 2.4 * t;
        const p = frac(e);
        lift = 8.8 * p * (1 - p);
        if (p < 0.08 || p > 0.94) {
          scaleY = 0.9;
          scaleX = 1.08;
        }
        pose = { ...pose, legs: legsAt(e), ears: ['perk', 'perk'] };
        for (let i = 0; i < 2; i++) {
          const k = 3 * Math.floor(e) + i;
          const x = noise(k) > 0.5 ? o.x + 16 + 3 * noise(k + 1) : o.x - 3 - 3 * noise(k + 1);
          glyphs.push({ glyph: 'sparkle', ink: 'body', x, y: o.y + 1 + 5 * noise(k + 2), alpha: 1 - p });
        }
        break;
      }
      case 'talking':
        pose = { ...pose, mouth: noise(Math.floor(7 * t)) > 0.35 ? 'open' : 'grin', pupil: [1, 1] };
        lift = 0.3 * Math.sin(4 * t);
        break;
      case 'asking': {
        // It bobs a few rounds, then holds still with its question mark: a pet asking for minutes
        // redrew the window twenty times a second (three quarters of a core under software drawing).
        const bob = moodT < ASK_BOB_S ? 1 : 0;
        pose = { ...pose, ears: ['perk', 'perk'], pupil: [1, 0] };
        tilt = bob * 5 * Math.sin(2.5 * t);
        lift = bob * 0.6 * Math.abs(Math.sin(3 * t));
        glyphs.push({ glyph: 'question', ink: 'body', x: o.x + 6, y: o.y - 7 + bob * 0.6 * Math.sin(3 * t), alpha: 1 });
        break;
      }
      case 'happy': {
        pose = { ...pose, eyes: 'happy', ears: ['perk', 'perk'] };
        if (moodT < 1.2) {
          const q = frac(moodT / 0.6);
          lift = 14 * q * (1 - q);
          if (q > 0.92) {
            scaleY = 0.88;
            scaleX = 1.1;
          }
        }
        if (moodT < 1.4) {
          for (let i = 0; i < 7; i++) {
            const a = (2 * Math.PI * i) / 7 + 0.4;
            const r = 5 + 11 * moodT;
            glyphs.push({ glyph: 'sparkle', ink: i % 2 === 0 ? 'body' : 'ink', x: o.x + 7 + r * Math.cos(a), y: o.y + 5 + 0.65 * r * Math.sin(a), alpha: 1 - moodT / 1.4 });
          }
        }
        break;
      }
      case 'sad': {
        pose = { ...pose, ears: ['droop', 'droop'], mouth: 'flat', pupil: [0, 1] };
        tilt = 3 * Math.sin(1.2 * t);
        const q = frac(0.7 * t);
        glyphs.push({ glyph: 'drop', ink: 'tear', x: o.x + 14, y: o.y + 3 + 4 * q, alpha: 1 - q });
        break;
      }
      case 'sleeping':
        pose = { ...pose, eyes: 'closed', mouth: 'small' };
        scaleY = 1 + 0.035 * Math.sin(1.3 * t);
        for (let i = 0; i < 3; i++) {
          const q = frac(0.35 * t + i / 3);
          glyphs.push({ glyph: 'z', ink: 'muted', x: o.x + 13 + 5 * q + 0.8 * Math.sin(6 * q), y: o.y + 1 - 9 * q, alpha: Math.sin(Math.PI * q) });
        }
        break;
      case 'petted':
        pose = { ...pose, eyes: 'happy' };
        tilt = 6 * Math.sin(18 * moodT) * Math.exp(-1.2 * moodT);
        for (let i = 0; i < 3; i++) {
          const q = (moodT - 0.35 * i) / 1.5;
          if (q > 0 && q < 1) glyphs.push({ glyph: 'heart', ink: 'heart', x: o.x + 3 + 4 * i + 0.8 * Math.sin(8 * q), y: o.y - 3 - 7 * q, alpha: 1 - q });
        }
        break;
    }
    if (walking && (mood === 'idle' || mood === 'sleeping')) {
      pose = { ...pose, pupil: [1, 1], legs: legsAt(t * 6) };
      lift = 0.6 * Math.abs(Math.sin(3 * Math.PI * t));
    }
    if (mood !== 'sleeping' && mood !== 'happy' && mood !== 'petted' && pose.eyes === 'open' && blinking(t)) pose = { ...pose, eyes: 'closed' };
  }
  if (sinceSquish !== null && sinceSquish >= 0 && sinceSquish < 0.9) {
    const w = Math.exp(-6 * sinceSquish) * Math.cos(18 * sinceSquish);
    scaleY *= 1 - 0.2 * w;
    scaleX *= 1 + 0.14 * w;
    if (sinceSquish < 0.25) pose = { ...pose, eyes: 'happy' };
  }
  if (reduced) {
    lift = 0;
    tilt = 0;
    scaleX = 1;
    scaleY = 1;
  }
  return { pose, lift, scaleX, scaleY, tilt, glyphs };
}

/** The crowd's effect on one pet (from the troupe). */
export interface CrowdPose {
  tilt: number;
  hop: number;
  squash: number;
  lying: boolean;
  riding: { x: number; y: number } | null;
  speed: number;
  busy: boolean;
  carrying: boolean;
}

export const NEUTRAL_POSE: CrowdPose = { tilt: 0, hop: 0, squash: 0, lying: false, riding: null, speed: 1, busy: false, carrying: false };

export function with_crowd(frame: PetFrame, crowd: CrowdPose): PetFrame {
  if (!crowd.busy) return frame;
  const tilt = frame.tilt + crowd.tilt;
  const lift = frame.lift + crowd.hop + 7 * Math.sin((Math.min(90, Math.abs(tilt)) * Math.PI) / 180);
  return {
    ...frame,
    tilt,
    lift,
    scaleX: frame.scaleX * (1 + 0.15 * crowd.squash),
    scaleY: frame.scaleY * (1 - 0.22 * crowd.squash),
    pose: crowd.lying ? { ...frame.pose, eyes: 'closed' } : frame.pose,
  };
}

export const PETTED_S = 2.2;
export const SLEEP_DELAY_S = 45;

export interface ResolveInput {
  mood: PetMood;
  now: number;
  moodSince: number;
  lastTouch: number | null;
  lastPetted: number | null;
  /** Seconds; null disables sleeping. */
  sleepDelay?: number | null;
}

export function resolve_pet_mood({ mood, now, moodSince, lastTouch, lastPetted, sleepDelay = SLEEP_DELAY_S }: ResolveInput): PetMood {
  if (lastPetted !== null && now - lastPetted < PETTED_S) return 'petted';
  if (mood === 'idle' && sleepDelay !== null && now - Math.max(moodSince, lastTouch ?? -Infinity) >= sleepDelay) return 'sleeping';
  return mood;
}

export function pet_frame_rate(mood: PetMood, { reduced = false, moving = false }: { reduced?: boolean; moving?: boolean } = {}): number {
  if (reduced) return 4;
  if (moving) return 60;
  if (mood === 'working' || mood === 'happy' || mood === 'petted') return 30;
  if (mood === 'sleeping') return 10;
  return 20;
}
