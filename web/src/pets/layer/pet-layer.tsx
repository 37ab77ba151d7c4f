import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { useTheme } from '../../ui/theme';
import { task_thread } from '../../model/build-thread';
import { task_lead } from '../../model/crew/identities';
import type { Task } from '../../model/records';
import { task_activity } from '../../model/run/activity';
import { latest_turns, session_id, session_status_of_turns, turns_of_session } from '../../model/task-states';
import { crew_board, lane_pets, NO_PETS, type CrewPlan, type PetsState } from '../../model/crew/progress';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { is_crew_task, useCrewPlan } from '../../store/screen-hooks';
import type { StoreState } from '../../store/state';
import type { PetBody } from '../motion/body';
import { after_layout, WorldReader, type Freshness } from '../motion/world-reader';

/** How long a frame may spend reading what stands in the pets' way; the rest waits for the next. */
const MEASURE_BUDGET_MS = 4;
/** How long after the last scroll event the page counts as still. */
const SETTLE_MS = 200;
import { main_pet_mood, pet_mood_of_task, TypingClock, type PetMood } from '../moods/moods';
import { set_hop_outs } from '../sprites/hop-outs';
import { look_from_id, type PetLook } from '../sprites/looks';
import { PetHub } from './hub';
import { Pet } from './pet';
import { PetMenu, type PetMode } from './pet-menu';
import { crew_live_pets, type CrewLivePet } from './crew-pets';
import { live_pets, pick_hop_out, type LivePet } from './roster';
import { route_task_id } from './route-task';

import './pets.css';

const FIELD = 'input, textarea, [contenteditable=""], [contenteditable="true"]';
// Focused elements whose menu key is their own, and places the pets' menu must not open over.
const OWN_MENU_KEY = `${FIELD}, select, a[href], button, summary, [role="button"], [role="link"], [role^="menuitem"], [role="option"], [role="tab"], [role="treeitem"], [role="row"], [role="gridcell"], [role="dialog"] *, [role="alertdialog"] *, [role="menu"] *`;

function last_reply_at(state: StoreState, taskId: string): number | null {
  let at: number | null = null;
  const events = state.events[taskId] ?? [];
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type === 'step.progress' && e.data.message.type === 'assistant') {
      at = Date.parse(e.at);
      break;
    }
  }
  for (const l of Object.values(state.live[taskId] ?? {})) at = Math.max(at ?? 0, Date.parse(l.at));
  return at;
}

interface Session {
  task: Task;
  status: ReturnType<typeof session_status_of_turns>;
  mood: PetMood;
  name: string;
  look: PetLook;
  sessionId: string;
}

/** A running task's activity, kept while the store parts it was read from stay the same. */
interface ActivityRead {
  parts: readonly unknown[];
  activity: string | null;
}
export type ActivityCache = Map<string, ActivityRead>;

function sessions_of(state: StoreState, now: number, cache: ActivityCache): Session[] {
  if (state.status !== 'online') return [];
  const roster = state.roster?.workers ?? [];
  // the turns of each session, gathered once: looked up per task they cost the square of the tasks
  const bySession = new Map<string, Task[]>();
  for (const t of state.tasks) {
    const id = session_id(t);
    const list = bySession.get(id);
    if (list) list.push(t);
    else bySession.set(id, [t]);
  }
  const running = new Set<string>();
  const sessions = latest_turns(state.tasks).map((task) => {
    const status = session_status_of_turns(turns_of_session(bySession.get(session_id(task)) ?? [], task));
    let activity: string | null = null;
    if (status === 'running') {
      // Building the thread is the costly part of the mood check, which runs every second:
      // an unchanged task reads as before.
      const detail = state.details[task.id] ?? null;
      const events = state.events[task.id] ?? [];
      const live = state.live[task.id];
      const parts = [task, detail, state.events[task.id], live, state.roster];
      const held = cache.get(task.id);
      if (held && held.parts.every((p, i) => p === parts[i])) activity = held.activity;
      else {
        // the thread the session view builds, when it shows this task: built once for both
        const blocks = task_thread({ task: detail?.task ?? task, detail: state.details[task.id], events: state.events[task.id], live });
        activity = task_activity({ task, detail, events, roster, blocks })?.state ?? null;
        cache.set(task.id, { parts, activity });
      }
      running.add(task.id);
    }
    const mood = pet_mood_of_task(task, { activity, lastReplyAt: last_reply_at(state, task.id) }, now, status);
    const lead = task_lead(task, roster);
    const sid = session_id(task);
    return { task, status, mood, name: lead.name, look: look_from_id(sid, lead.colour, lead.look), sessionId: sid };
  });
  for (const id of cache.keys()) if (!running.has(id)) cache.delete(id);
  return sessions;
}

const route_task = () => route_task_id(window.location.hash);

/** The task of the screen shown, followed through the location hash. */
function useRouteTask(): string | null {
  const [id, setId] = useState(route_task);
  useEffect(() => {
    const changed = () => setId(route_task());
    window.addEventListener('hashchange', changed);
    return () => window.removeEventListener('hashchange', changed);
  }, []);
  return id;
}

interface HopOut {
  taskId: string;
  homeAt: number;
  sentAt: number | null;
}

export interface PetLayerProps {
  onOpenSession?: (taskId: string) => void;
  onOpenAppearance?: () => void;
}

/** The main window's pets, over everything else. */
export function PetLayer({ onOpenSession, onOpenAppearance }: PetLayerProps = {}) {
  const { prefs, motion, update } = useTheme();
  const hub = useMemo(() => new PetHub(), []);
  const layerRef = useRef<HTMLDivElement>(null);
  const store = useVantrelStore();
  const typing = useMemo(() => new TypingClock(), []);
  const activities = useMemo<ActivityCache>(() => new Map(), []);
  const [pets, setPets] = useState<LivePet[]>([]);
  const [menu, setMenu] = useState<{ pet: LivePet; x: number; y: number; opener: HTMLElement | null } | null>(null);
  const [hopOuts, setHopOuts] = useState<HopOut[]>([]);
  const bodies = useRef(new Map<string, PetBody>());
  const on = prefs.vantrels !== 'off';
  const routeTaskId = useRouteTask();
  const routeTask = useStoreSelector((s) => (routeTaskId ? (s.tasks.find((t) => t.id === routeTaskId) ?? null) : null));
  const crewTask = routeTask && is_crew_task(routeTask) ? routeTask : null;
  const crewPlan = useCrewPlan(crewTask);
  const crewRef = useRef<{ taskId: string | null; state: PetsState }>({ taskId: null, state: NO_PETS });
  const chatHops = on && prefs.layout === 'chat' && prefs.hop && motion;

  const open_session = useCallback((taskId: string) => (onOpenSession ? onOpenSession(taskId) : (window.location.hash = `#/tasks/${encodeURIComponent(taskId)}`)), [onOpenSession]);
  const open_looks = useCallback(() => (onOpenAppearance ? onOpenAppearance() : (window.location.hash = '#/appearance')), [onOpenAppearance]);

  useEffect(() => {
    hub.troupe.setLively(on && motion ? prefs.lively : 'off');
    hub.reduced = !motion;
    for (const b of hub.bodies()) b.setReduced(!motion);
    hub.wakeAll();
  }, [hub, on, motion, prefs.lively]);

  // Moods once a second for every pet; the pets re-render only when the list changes.
  const hopRef = useRef(hopOuts);
  hopRef.current = hopOuts;
  const compute = useCallback(() => {
    const state = store.getState();
    const now = Date.now();
    const sessions = sessions_of(state, now, activities);
    const pending = state.status === 'online' ? state.approvals.filter((a) => a.status === 'pending').length : 0;
    const mood = main_pet_mood(sessions, { pendingApprovals: pending, typing: typing.typing(now), now });
    const byTask = new Map(sessions.map((s) => [s.task.id, s]));
    let crew: CrewLivePet[] = [];
    if (crewTask && crewPlan && state.status === 'online') {
      const task = state.tasks.find((t) => t.id === crewTask.id) ?? crewTask;
      const events = state.events[task.id] ?? [];
      const board = crew_board({ plan: { ...crewPlan, budgetUsd: null } as CrewPlan, task, detail: state.details[task.id] ?? null, events, now });
      const held = crewRef.current.taskId === task.id ? crewRef.current.state : NO_PETS;
      const next = lane_pets(held, {
        lanes: board.lanes,
        lead: { name: crewPlan.lead?.name ?? 'Lead', asking: board.asking > 0, working: board.phase === 'helpers' || board.phase === 'planning' || board.phase === 'checks' || board.phase === 'review' },
        now,
        width: window.innerWidth,
        liveliness: prefs.lively,
        mode: prefs.vantrels,
        motion,
        visible: !document.hidden,
      });
      crewRef.current = { taskId: task.id, state: next };
      crew = crew_live_pets(task.id, next, crewPlan);
    } else crewRef.current = { taskId: null, state: NO_PETS };
    const next = live_pets({
      mode: prefs.vantrels,
      layout: prefs.layout,
      motion,
      hop: prefs.hop,
      main: { name: prefs.petName, mood, look: { skin: prefs.petSkin, accessory: prefs.petAccessory } },
      sessions,
      hopOuts: hopRef.current.map((h) => {
        const s = byTask.get(h.taskId);
        return { taskId: h.taskId, name: s?.name ?? 'Vantrel', look: s?.look ?? look_from_id(h.taskId) };
      }),
      crew,
      now,
    });
    setPets((prev) => (JSON.stringify(prev) === JSON.stringify(next) ? prev : next));
  }, [store, prefs.vantrels, prefs.layout, prefs.hop, prefs.lively, prefs.petName, prefs.petSkin, prefs.petAccessory, motion, typing, activities, crewTask, crewPlan]);

  useEffect(() => {
    if (!on) {
      setPets([]);
      return;
    }
    compute();
    let timer = 0;
    const start = () => {
      if (!timer && !document.hidden) timer = window.setInterval(compute, 1000);
    };
    const stop = () => {
      clearInterval(timer);
      timer = 0;
    };
    const visibility = () => {
      if (document.hidden) stop();
      else {
        // The crowd's first step after the page was hidden takes no time.
        hub.troupe.resume();
        compute();
        start();
      }
    };
    start();
    document.addEventListener('visibilitychange', visibility);
    return () => {
      stop();
      document.removeEventListener('visibilitychange', visibility);
    };
  }, [on, compute, hopOuts, hub]);

  // The pets are no Tab stops: Shift+F10 or the menu key, with the focus on no field or
  // control (those keys are theirs), opens the main pet's menu; Escape brings the focus back.
  const petsRef = useRef(pets);
  petsRef.current = pets;
  useEffect(() => {
    if (!on) return;
    const keys = (e: KeyboardEvent) => {
      if (e.defaultPrevented || !(e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey))) return;
      const at = document.activeElement;
      if (at instanceof HTMLElement && at !== document.body && at.matches(OWN_MENU_KEY)) return;
      const main = petsRef.current.find((p) => p.kind === 'main');
      const el = layerRef.current?.querySelector<HTMLElement>(':scope > .pet:first-child[data-placed="true"] .pet__canvas');
      if (!main || !el || petsRef.current[0] !== main) return;
      e.preventDefault();
      const r = el.getBoundingClientRect();
      setMenu({ pet: main, x: r.left + r.width / 2, y: r.top + r.height / 2, opener: at instanceof HTMLElement ? at : null });
    };
    document.addEventListener('keydown', keys);
    return () => document.removeEventListener('keydown', keys);
  }, [on]);

  // Typing in the prompt makes the main pet listen.
  useEffect(() => {
    if (!on) return;
    const field_in_prompt = (t: EventTarget | null) => t instanceof HTMLElement && t.matches(FIELD) && t.closest('[data-vantrel-perch="prompt"]') !== null;
    // Heard after the page's own handlers, and drawn after the event: a render inside the
    // event, before the prompt's handler ran, would write the box's old text back over the key.
    let pending = 0;
    const input = (e: Event) => {
      if (!field_in_prompt(e.target)) return;
      const el = e.target as HTMLElement;
      const text = el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement ? el.value : (el.textContent ?? '');
      // Most keys change nothing the pets show: only a turn of the typing on or off is heard.
      if (!typing.input(text.trim() === '', Date.now())) return;
      if (!pending) {
        pending = window.setTimeout(() => {
          pending = 0;
          compute();
        }, 0);
      }
    };
    const leave = (e: Event) => {
      if (!field_in_prompt(e.target)) return;
      typing.leave();
      compute();
    };
    document.addEventListener('input', input);
    document.addEventListener('focusout', leave, true);
    return () => {
      window.clearTimeout(pending);
      document.removeEventListener('input', input);
      document.removeEventListener('focusout', leave, true);
    };
  }, [on, typing, compute]);

  // Measuring the world: at start, on resize, scroll and perches coming into view, and as the
  // page changes (at most every 250 ms), each time once the next frame is laid out. Only the perches
  // in view are read, and of those after a change only the ones near it or moved, a few
  // milliseconds' worth a frame: the cost stays the same however long the page grows.
  useEffect(() => {
    const layer = layerRef.current;
    if (!on || !layer) return;
    let frame: (() => void) | null = null;
    let asked: Freshness = false;
    let lastChange = -Infinity;
    let changeTimer = 0;
    let settleTimer = 0;
    let scrolledAt = -Infinity;
    const measure = (fresh: Freshness = true) => {
      // while the page scrolls nothing is read afresh (a reading costs more than a frame has):
      // everything is read again, a few perches a frame, once the scroll has settled
      if (performance.now() - scrolledAt < SETTLE_MS) fresh = false;
      asked = asked === true || fresh === true ? true : asked || fresh;
      if (frame || document.hidden) return;
      frame = after_layout(layer, () => {
        frame = null;
        if (!reader.ready) return;
        const how = asked;
        asked = false;
        const measured = reader.measure(3, how, MEASURE_BUDGET_MS);
        hub.setMeasured(measured, performance.now() / 1000);
        if (measured.pending) measure('changed');
      });
    };
    const changed = () => {
      const now = performance.now();
      if (now - lastChange >= 250) {
        lastChange = now;
        measure('changed');
      } else if (!changeTimer) {
        changeTimer = window.setTimeout(() => {
          changeTimer = 0;
          lastChange = performance.now();
          measure('changed');
        }, 250 - (now - lastChange));
      }
    };
    const reader = new WorldReader(layer, () => measure('changed'), changed);
    // While scrolling, what stands in the pets' way moves with its perch; once the scroll stops,
    // what lies near the boxes that scrolled is read afresh (a transcript keeping to its end
    // scrolls with every event: the rest of the page stayed as it was).
    const boxes = new Set<Element>();
    let page = false;
    const scrolled = (e: Event) => {
      scrolledAt = performance.now();
      hub.scrolled(scrolledAt / 1000);
      const el = e.target;
      if (el instanceof Element && el !== document.documentElement && el !== document.body) boxes.add(el);
      else page = true;
      measure(false);
      clearTimeout(settleTimer);
      // what stands by a perch that stayed put (the floor, the prompt box) scrolled past it too
      settleTimer = window.setTimeout(() => {
        scrolledAt = -Infinity;
        for (const b of boxes) if (b.isConnected) reader.scrolled(b);
        const all = page;
        boxes.clear();
        page = false;
        measure(all ? true : 'changed');
      }, SETTLE_MS);
    };
    const resized = () => measure();
    const visibility = () => {
      if (document.hidden) {
        reader.stop();
        frame?.();
        frame = null;
      } else {
        reader.start();
        measure();
      }
    };
    window.addEventListener('resize', resized);
    window.addEventListener('scroll', scrolled, true);
    document.addEventListener('visibilitychange', visibility);
    if (!document.hidden) reader.start();
    measure();
    return () => {
      reader.stop();
      window.removeEventListener('resize', resized);
      window.removeEventListener('scroll', scrolled, true);
      document.removeEventListener('visibilitychange', visibility);
      frame?.();
      clearTimeout(changeTimer);
      clearTimeout(settleTimer);
    };
  }, [on, hub]);

  // The navigation shake: the page shakes a moment and every pet is knocked off its perch.
  useEffect(() => {
    if (!on) return;
    let last = -Infinity;
    let knock = 0;
    let unshake = 0;
    const changed = () => {
      const now = performance.now();
      if (now - last < 2000) return;
      last = now;
      if (motion) {
        document.body.classList.add('vantrel-shake');
        clearTimeout(unshake);
        unshake = window.setTimeout(() => document.body.classList.remove('vantrel-shake'), 250);
      }
      clearTimeout(knock);
      knock = window.setTimeout(() => hub.knockAll(), 90);
    };
    window.addEventListener('hashchange', changed);
    return () => {
      window.removeEventListener('hashchange', changed);
      clearTimeout(knock);
      clearTimeout(unshake);
      document.body.classList.remove('vantrel-shake');
    };
  }, [on, motion, hub]);

  // Hop-outs: now and then one avatar's pet comes out, wanders, and goes back home.
  useEffect(() => {
    if (!chatHops) {
      setHopOuts([]);
      return;
    }
    let timer = 0;
    let check = 0;
    const schedule = (ms: number) => {
      timer = window.setTimeout(run, ms);
    };
    const run = () => {
      const visible = [...document.querySelectorAll('[data-vantrel-perch^="avatar:"]')]
        .filter((el) => {
          const r = el.getBoundingClientRect();
          return r.bottom > 0 && r.top < window.innerHeight && r.right > 0 && r.left < window.innerWidth && r.width > 0;
        })
        .map((el) => el.getAttribute('data-vantrel-perch')!.slice(7));
      const id = pick_hop_out(visible, hopRef.current.map((h) => h.taskId), prefs.vantrels, document.hidden, hub.random);
      if (id) setHopOuts((list) => [...list, { taskId: id, homeAt: Date.now() + 1000 * (10 + Math.round(10 * hub.random())), sentAt: null }]);
      schedule(1000 * (18 + Math.round(27 * hub.random())));
    };
    const home = () => {
      if (document.hidden) return;
      const now = Date.now();
      setHopOuts((list) => {
        const next = list.filter((h) => {
          const body = bodies.current.get(`hop:${h.taskId}`);
          if (h.sentAt === null && now >= h.homeAt) {
            h.sentAt = now;
            body?.goTo(`avatar:${h.taskId}`);
            hub.wakeAll();
          }
          if (h.sentAt === null) return true;
          const resting = body?.mode === 'rest' && body.perch === `avatar:${h.taskId}` && !body.riding;
          return !resting && now - h.sentAt < 9000;
        });
        return next.length === list.length ? list : next;
      });
    };
    const visibility = () => {
      clearTimeout(timer);
      clearInterval(check);
      timer = check = 0;
      if (!document.hidden) {
        schedule(6000);
        check = window.setInterval(home, 400);
      }
    };
    visibility();
    document.addEventListener('visibilitychange', visibility);
    return () => {
      clearTimeout(timer);
      clearInterval(check);
      document.removeEventListener('visibilitychange', visibility);
    };
  }, [chatHops, prefs.vantrels, hub]);

  // Crew pets go to their row 700 ms after they appear and whenever it changes, and home to their avatar when they leave.
  const sent = useRef(new Map<string, string>());
  useEffect(() => {
    const timers: number[] = [];
    const keys = new Set<string>();
    for (const p of pets) {
      if (p.kind !== 'crew') continue;
      const goal = (p as CrewLivePet).goal;
      keys.add(p.key);
      const held = sent.current.get(p.key);
      if (held === goal) continue;
      timers.push(
        window.setTimeout(() => {
          if (bodies.current.get(p.key)?.goTo(goal)) {
            sent.current.set(p.key, goal);
            hub.wakeAll();
          }
        }, held === undefined ? 700 : 0),
      );
    }
    for (const k of [...sent.current.keys()]) if (!keys.has(k)) sent.current.delete(k);
    return () => timers.forEach((t) => clearTimeout(t));
  }, [pets, hub]);

  useEffect(() => set_hop_outs(hopOuts.map((h) => h.taskId)), [hopOuts]);
  useEffect(() => () => set_hop_outs([]), []);

  const closeMenu = useCallback(() => {
    setMenu((m) => {
      m?.opener?.focus();
      return null;
    });
  }, []);

  if (!on) return null;
  return (
    <div ref={layerRef} className="pet-layer" data-vantrel-layer="">
      {pets.map((p) => {
        const hasMenu = p.kind === 'main' || p.kind === 'agent';
        const opens = p.kind === 'agent' || p.kind === 'hop' ? () => open_session(p.taskId!) : undefined;
        return (
          <Pet
            key={p.key}
            hub={hub}
            mood={p.mood}
            name={p.name}
            status={p.status}
            look={p.look}
            unit={p.unit}
            firstPerch={p.firstPerch}
            fraction={p.fraction}
            wander
            {...(opens ? { onOpen: opens } : {})}
            {...(p.kind === 'crew'
              ? {
                  title: `${p.name}: ${p.status}`,
                  onActivate: () => document.querySelector(`[data-vantrel-perch="${(p as CrewLivePet).rowPerch}"]`)?.scrollIntoView({ block: 'nearest' }),
                }
              : {})}
            {...(hasMenu ? { onMenu: (x: number, y: number) => setMenu({ pet: p, x, y, opener: document.activeElement as HTMLElement | null }) } : {})}
            onReady={(body) => {
              if (body) {
                bodies.current.set(p.key, body);
                if (p.kind === 'hop') body.nextWander = 0;
              } else bodies.current.delete(p.key);
            }}
          />
        );
      })}
      {menu && (
        <PetMenu
          name={menu.pet.name}
          x={menu.x}
          y={menu.y}
          mode={prefs.vantrels}
          onMode={(m: PetMode) => update({ vantrels: m })}
          onHome={() => hub.sendHome('prompt')}
          onOpen={menu.pet.kind === 'agent' ? () => open_session(menu.pet.taskId!) : undefined}
          onLooks={open_looks}
          onClose={closeMenu}
        />
      )}
    </div>
  );
}
