import { useEffect, useId, useLayoutEffect, useRef } from 'react';

import { PetBody } from '../motion/body';
import { seeded_random } from '../motion/random';
import { ORIGIN, animate_pet, pet_frame_rate, resolve_pet_mood, with_crowd, type PetMood } from '../sprites/animate';
import { DEFAULT_PALETTE, draw_key, draw_pet, pet_context, type DrawInput, type Palette } from '../sprites/draw';
import type { PetLook } from '../sprites/looks';
import { watch_document_attributes } from '../sprites/page-look';
import { MOOD_STATUS, pet_hint, pet_label } from '../moods/moods';
import type { PetHub } from './hub';

const PRESS_PET_MS = 450;
/** How far ahead a resting pet looks for its next change, in seconds. */
const LOOK_AHEAD_S = 2;
const GRAB_PX = 3;
const CLICK_PX = 5;
const WANDER_MOODS: ReadonlySet<PetMood> = new Set(['idle', 'working', 'happy', 'talking']);
const CONTROL = 'button, a[href], input, textarea, select, summary, label, [role="button"]';
const STEP_ASIDE_OVER = 'button, a[href], input, textarea, select, [role="button"], [role="link"], [role="menuitem"]';

export interface PetProps {
  hub: PetHub;
  mood: PetMood;
  name: string;
  status?: string;
  look: PetLook;
  unit: number;
  firstPerch: string | null;
  fraction: number;
  wander: boolean;
  /** Seconds; null never sleeps. */
  sleepDelay?: number | null;
  title?: string;
  onMenu?: (x: number, y: number) => void;
  onOpen?: () => void;
  onActivate?: () => void;
  onReady?: (body: PetBody | null) => void;
}

function read_palette(el: Element): Palette {
  const style = getComputedStyle(el);
  return {
    text: style.getPropertyValue('--v-text').trim() || DEFAULT_PALETTE.text,
    muted: style.getPropertyValue('--v-text-muted').trim() || DEFAULT_PALETTE.muted,
  };
}

/** The control a boop reaches: the topmost one beneath the pet, outside the layer. */
export function control_beneath(x: number, y: number, layer: Element | null): HTMLElement | null {
  for (const el of document.elementsFromPoint(x, y)) {
    if (layer?.contains(el)) continue;
    const hit = el.closest<HTMLElement>(CONTROL);
    if (hit && !layer?.contains(hit)) return hit;
  }
  return null;
}

function pass_click(target: HTMLElement) {
  if ((target as HTMLButtonElement).disabled || target.getAttribute('aria-disabled') === 'true') return;
  const typing = target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement || (target instanceof HTMLInputElement && !['button', 'submit', 'reset', 'checkbox', 'radio'].includes(target.type));
  if (typing) target.focus();
  else target.click();
}

export function Pet(props: PetProps) {
  const live = useRef(props);
  live.current = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const hitRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<PetBody | null>(null);
  const wakeRef = useRef<() => void>(() => {});
  const moodRef = useRef({ mood: props.mood, since: performance.now() / 1000, petted: null as number | null });
  const hintId = useId();

  // A new mood restarts the mood clock and wakes the loop.
  useLayoutEffect(() => {
    if (moodRef.current.mood !== props.mood) moodRef.current = { ...moodRef.current, mood: props.mood, since: performance.now() / 1000 };
    wakeRef.current();
  }, [props.mood, props.look.skin, props.look.accessory]);

  useEffect(() => {
    const b = bodyRef.current;
    if (!b) return;
    b.unit = props.unit;
    b.wander = props.wander;
    if (props.hub.measured) b.setWorld(props.hub.measured);
    wakeRef.current();
  }, [props.unit, props.wander, props.hub]);

  useEffect(() => {
    const root = rootRef.current!;
    const canvas = canvasRef.current!;
    const hit = hitRef.current!;
    const hub = live.current.hub;
    const layer = root.parentElement;
    const body = new PetBody({
      id: hub.troupe.nextId(),
      unit: live.current.unit,
      random: seeded_random(Math.floor(hub.random() * 2 ** 32)),
      reduced: hub.reduced,
      wander: live.current.wander,
      onPerch: (perch) => {
        if (perch) root.dataset.petPerch = perch;
        else delete root.dataset.petPerch;
        if (perch) root.dataset.placed = 'true';
      },
    });
    bodyRef.current = body;
    let raf = 0;
    let timer = 0;
    let lastFrame: number | null = null;
    let resumed = false;
    let lastDraw = -Infinity;
    let key: string | null = null;
    let palette = read_palette(root);
    let entered = false;
    let shownMood: PetMood | null = null;

    const enter = () => {
      if (entered || !hub.measured) return;
      body.setWorld(hub.measured);
      body.enter(live.current.firstPerch, live.current.fraction);
      entered = true;
      live.current.onReady?.(body);
    };

    // Only what changed is written: an unchanged style still costs the page a style pass.
    let placedAt = '';
    let sizedAt = -1;
    const place = () => {
      const u = body.unit;
      const ratio = window.devicePixelRatio || 1;
      const dev = (v: number) => Math.round(v * ratio) / ratio;
      const x = dev(body.feet.x + body.springX.x - (ORIGIN.x + 8) * u);
      const y = dev(body.feet.y + body.springY.x - 24 * u);
      const at = `translate3d(${x}px, ${y}px, 0)`;
      if (at !== placedAt) root.style.transform = placedAt = at;
      if (u === sizedAt) return;
      sizedAt = u;
      root.style.width = `${36 * u}px`;
      root.style.height = `${26 * u}px`;
      hit.style.left = `${9 * u}px`;
      hit.style.top = `${9 * u}px`;
      hit.style.width = `${18 * u}px`;
      hit.style.height = `${15 * u}px`;
    };

    let ticking = false;
    const tick = (ts: number) => {
      raf = 0;
      if (document.hidden) return;
      ticking = true;
      try {
        // The first pet to tick in a frame steps the crowd for all.
        hub.troupe.stepAt(ts / 1000);
        frameAt(ts);
      } finally {
        ticking = false;
      }
    };
    const shown_at = (now: number) => {
      const m = moodRef.current;
      const p = live.current;
      return resolve_pet_mood({ mood: m.mood, now, moodSince: m.since, lastTouch: Number.isFinite(body.lastPoke) ? body.lastPoke : null, lastPetted: m.petted, sleepDelay: p.sleepDelay === undefined ? 45 : p.sleepDelay });
    };
    const drawing_at = (now: number, shown: PetMood, crowd: ReturnType<typeof hub.troupe.pose>): DrawInput => {
      const m = moodRef.current;
      const moodT = shown === 'petted' && m.petted !== null ? now - m.petted : now - m.since;
      const sinceSquish = now - body.squishAt;
      const frame = with_crowd(
        animate_pet({ mood: shown, t: now, moodT, walking: body.walkTarget !== null, held: body.mode !== 'rest', swing: body.swing, sinceSquish, reduced: body.reduced }),
        crowd,
      );
      return { frame, look: live.current.look, facingLeft: body.facingLeft, dark: document.documentElement.dataset.appearance === 'dark', palette, unit: body.unit, ratio: window.devicePixelRatio || 1 };
    };
    const frameAt = (ts: number) => {
      const now = ts / 1000;
      // a tick from the rest timer and the frame after it may carry times a little out of order
      const dt = lastFrame === null ? (resumed ? 0 : 1 / 60) : Math.max(0, now - lastFrame);
      lastFrame = now;
      resumed = false;
      enter();
      const shown = shown_at(now);
      if (shown !== shownMood) {
        shownMood = shown;
        root.dataset.mood = shown;
      }
      const moved = body.advance(dt, now, WANDER_MOODS.has(shown));
      const crowd = hub.troupe.pose(body.id);
      const moving = moved || now - body.squishAt < 0.9 || crowd.busy || body.mode !== 'rest';
      const rate = pet_frame_rate(shown, { reduced: body.reduced, moving });
      if (now - lastDraw >= 1 / rate - 0.004) {
        lastDraw = now;
        key = draw_pet(canvas, drawing_at(now, shown, crowd), key);
      }
      place();
      if (moving || !body.atRest) raf = requestAnimationFrame(tick);
      else rest(rate);
    };

    // A pet at rest asks for no frames and sleeps until what it shows would change: it looks
    // ahead on its mood's beat for the first drawing that differs, the turn of its mood (falling
    // asleep) or the time it may set off on a wander, and wakes then (or after the look-ahead,
    // to look again). The drawings come at the same beats as a timer at the mood's rate would give.
    // It wakes by the timer alone and draws there: an animation frame is asked for only once it moves.
    const rest = (rate: number) => {
      const now = performance.now() / 1000;
      const beat = 1 / rate;
      const crowd = hub.troupe.pose(body.id);
      let wakeAt = now + LOOK_AHEAD_S;
      if (crowd.busy || !body.atRest) wakeAt = now + beat;
      else {
        for (let t = now + beat; t < now + LOOK_AHEAD_S; t += beat) {
          const shown = shown_at(t);
          const wanders = WANDER_MOODS.has(shown) && body.wander && !body.reduced && !body.pressed && t >= body.nextWander;
          if (shown !== shownMood || wanders || draw_key(drawing_at(t, shown, crowd)) !== key) {
            wakeAt = t;
            break;
          }
        }
      }
      timer = window.setTimeout(() => {
        timer = 0;
        if (!document.hidden) tick(performance.now());
      }, Math.max(0, 1000 * (wakeAt - now)));
    };

    const wake = () => {
      // A tick schedules its own next frame.
      if (document.hidden || ticking) return;
      if (timer) {
        clearTimeout(timer);
        timer = 0;
      }
      if (!raf) raf = requestAnimationFrame(tick);
    };
    const stop = () => {
      if (raf) cancelAnimationFrame(raf);
      if (timer) clearTimeout(timer);
      raf = timer = 0;
    };
    wakeRef.current = wake;
    body.wake = wake;
    hub.add(body, wake);

    const visibility = () => {
      if (document.hidden) stop();
      else {
        lastFrame = null;
        resumed = true;
        wake();
      }
    };
    document.addEventListener('visibilitychange', visibility);
    const unwatch = watch_document_attributes(() => {
      palette = read_palette(root);
      key = null;
      wake();
    });

    // Only opaque pixels take the pointer.
    const opaque_at = (x: number, y: number) => {
      const r = canvas.getBoundingClientRect();
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom || !canvas.width) return false;
      const px = Math.floor(((x - r.left) * canvas.width) / r.width);
      const py = Math.floor(((y - r.top) * canvas.height) / r.height);
      const c = pet_context(canvas);
      return !!c && c.getImageData(px, py, 1, 1).data[3]! >= 40;
    };
    let lastAside = -Infinity;
    const over = (e: PointerEvent) => {
      if (press) return;
      const on = opaque_at(e.clientX, e.clientY);
      hit.classList.toggle('pet__hit--on', on);
      if (on || body.mode !== 'rest' || body.walkTarget !== null || !body.surface) return;
      const box = root.getBoundingClientRect();
      if (e.clientX < box.left || e.clientX > box.right || e.clientY < box.top || e.clientY > box.bottom) return;
      const now = performance.now() / 1000;
      if (now - lastAside < 1.2) return;
      const under = document.elementsFromPoint(e.clientX, e.clientY).find((el) => !layer?.contains(el));
      const control = under?.closest(STEP_ASIDE_OVER);
      if (!control || !control.closest('[data-vantrel-perch]')) return;
      lastAside = now;
      const s = body.surface;
      const layerLeft = layer?.getBoundingClientRect().left ?? 0;
      const rightHalf = e.clientX - layerLeft > (s.left + s.right) / 2;
      body.walkTo(body.feet.x + (rightHalf ? -70 : 70));
      wake();
    };
    document.addEventListener('pointermove', over, true);

    // Press, pet, grab and throw.
    let press: { x: number; y: number; at: number; grabbed: boolean; petted: boolean; samples: { x: number; y: number; t: number }[]; timer: number } | null = null;
    const layer_point = (e: PointerEvent) => {
      const r = layer?.getBoundingClientRect();
      return { x: e.clientX - (r?.left ?? 0), y: e.clientY - (r?.top ?? 0) };
    };
    const pet_it = () => {
      moodRef.current = { ...moodRef.current, petted: performance.now() / 1000 };
      body.lastPoke = performance.now() / 1000;
      wake();
    };
    const boop = () => {
      body.squish();
      body.lastPoke = performance.now() / 1000;
      wake();
    };
    const down = (e: PointerEvent) => {
      if (e.button !== 0) return;
      e.preventDefault();
      hit.setPointerCapture?.(e.pointerId);
      body.pressed = true;
      press = {
        x: e.clientX,
        y: e.clientY,
        at: performance.now(),
        grabbed: false,
        petted: false,
        samples: [{ x: e.clientX, y: e.clientY, t: e.timeStamp }],
        timer: window.setTimeout(() => {
          if (press && !press.grabbed) {
            press.petted = true;
            pet_it();
          }
        }, PRESS_PET_MS),
      };
    };
    const move = (e: PointerEvent) => {
      if (!press) return;
      // The event's own time: on a busy page moves are handled in bursts, and their handling times
      // would make a slow drag a throw at full speed.
      press.samples.push({ x: e.clientX, y: e.clientY, t: e.timeStamp });
      if (press.samples.length > 6) press.samples.shift();
      if (!press.grabbed && !press.petted && Math.hypot(e.clientX - press.x, e.clientY - press.y) >= GRAB_PX) {
        press.grabbed = true;
        clearTimeout(press.timer);
        body.grab();
        root.dataset.held = 'true';
      }
      if (press.grabbed) {
        const p = layer_point(e);
        body.holdAt(p.x, p.y + 10 * body.unit);
        wake();
      }
    };
    const up = (e: PointerEvent) => {
      if (!press) return;
      const p = press;
      press = null;
      clearTimeout(p.timer);
      body.pressed = false;
      hit.releasePointerCapture?.(e.pointerId);
      if (p.grabbed) {
        delete root.dataset.held;
        const recent = p.samples.filter((s) => e.timeStamp - s.t <= 80);
        const first = recent[0];
        const last = recent.at(-1);
        const span = first && last ? (last.t - first.t) / 1000 : 0;
        const vx = span > 0 ? (last!.x - first!.x) / span : 0;
        const vy = span > 0 ? (last!.y - first!.y) / span : 0;
        body.throwWith(vx, vy);
        wake();
        return;
      }
      if (!p.petted) {
        boop();
        const target = control_beneath(e.clientX, e.clientY, layer);
        if (target) pass_click(target);
      }
      if (Math.hypot(e.clientX - p.x, e.clientY - p.y) < CLICK_PX) live.current.onActivate?.();
    };
    const cancel = () => {
      if (!press) return;
      clearTimeout(press.timer);
      if (press.grabbed) {
        delete root.dataset.held;
        body.throwWith(0, 0);
      }
      body.pressed = false;
      press = null;
    };
    const menu = (e: MouseEvent) => {
      e.preventDefault();
      live.current.onMenu?.(e.clientX, e.clientY);
    };
    const dbl = () => live.current.onOpen?.();
    hit.addEventListener('pointerdown', down);
    hit.addEventListener('pointermove', move);
    hit.addEventListener('pointerup', up);
    hit.addEventListener('pointercancel', cancel);
    hit.addEventListener('contextmenu', menu);
    hit.addEventListener('dblclick', dbl);

    const keys = (e: KeyboardEvent) => {
      const p = live.current;
      if (e.key === 'Enter' && e.shiftKey) {
        if (p.onOpen) {
          e.preventDefault();
          p.onOpen();
        }
      } else if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        boop();
      } else if (e.key === 'p' || e.key === 'P') {
        e.preventDefault();
        pet_it();
      } else if (e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey)) {
        e.preventDefault();
        const r = root.getBoundingClientRect();
        p.onMenu?.(r.left + r.width / 2, r.top + r.height / 2);
      }
    };
    root.addEventListener('keydown', keys);

    wake();
    return () => {
      stop();
      cancel();
      hub.remove(body);
      live.current.onReady?.(null);
      bodyRef.current = null;
      wakeRef.current = () => {};
      document.removeEventListener('visibilitychange', visibility);
      document.removeEventListener('pointermove', over, true);
      root.removeEventListener('keydown', keys);
      unwatch();
    };
  }, []);

  const { name, status, title, onOpen, onMenu, mood } = props;
  return (
    <div
      ref={rootRef}
      className="pet"
      role="button"
      // Out of the Tab order (a row of stops between the view and the sidebar); the pets' menu has its own key.
      tabIndex={-1}
      aria-label={pet_label(name, status ?? MOOD_STATUS[mood])}
      aria-describedby={hintId}
      data-mood={mood}
      title={title}
    >
      <canvas ref={canvasRef} className="pet__canvas" aria-hidden />
      <div ref={hitRef} className="pet__hit" aria-hidden />
      <span id={hintId} className="v-sr-only">
        {pet_hint({ canOpen: !!onOpen, hasMenu: !!onMenu })}
      </span>
    </div>
  );
}

