import type { Random } from '../motion/random';
import type { PetLook } from '../sprites/looks';
import { fnv1a } from '../sprites/looks';
import type { PetMood } from '../sprites/animate';
import { HOP_OUT_STATUS, MOOD_STATUS, agent_limit, agent_pets, type SessionView } from '../moods/moods';

// Which pets live on the layer, in its order.

export type PetKind = 'main' | 'agent' | 'crew' | 'hop';

export interface LivePet {
  key: string;
  kind: PetKind;
  name: string;
  status: string;
  mood: PetMood;
  look: PetLook;
  unit: number;
  firstPerch: string | null;
  /** Where it drops from without its perch, as a fraction of the layer's width. */
  fraction: number;
  taskId?: string;
  sessionId?: string;
}

export interface RosterInput {
  mode: 'off' | 'one' | 'all';
  layout: 'standard' | 'chat';
  motion: boolean;
  hop: boolean;
  main: { name: string; mood: PetMood; look: PetLook };
  sessions: readonly (SessionView & { name: string; look: PetLook; sessionId: string })[];
  hopOuts: readonly { taskId: string; name: string; look: PetLook }[];
  crew: readonly LivePet[];
  now: number;
}

export function live_pets(input: RosterInput): LivePet[] {
  if (input.mode === 'off') return [];
  const pets: LivePet[] = [
    { key: 'main', kind: 'main', name: input.main.name, status: MOOD_STATUS[input.main.mood], mood: input.main.mood, look: input.main.look, unit: 3, firstPerch: 'prompt', fraction: 0.7 },
  ];
  if (input.mode === 'all' && input.layout === 'standard') {
    for (const s of agent_pets(input.sessions, input.now, agent_limit(input.crew.length))) {
      pets.push({
        key: `agent:${s.sessionId}`,
        kind: 'agent',
        name: s.name,
        status: MOOD_STATUS[s.mood],
        mood: s.mood,
        look: s.look,
        unit: 2,
        firstPerch: `session:${s.task.id}`,
        fraction: 0.1 + (fnv1a(s.task.id) % 1000) / 1250,
        taskId: s.task.id,
        sessionId: s.sessionId,
      });
    }
  }
  if (input.mode === 'all') pets.push(...input.crew);
  if (input.layout === 'chat' && input.hop && input.motion) {
    for (const h of input.hopOuts) {
      pets.push({ key: `hop:${h.taskId}`, kind: 'hop', name: h.name, status: HOP_OUT_STATUS, mood: 'working', look: h.look, unit: 2, firstPerch: `avatar:${h.taskId}`, fraction: (fnv1a(`hop:${h.taskId}`) % 1000) / 1000, taskId: h.taskId });
    }
  }
  return pets;
}

export const hop_out_limit = (mode: 'off' | 'one' | 'all') => (mode === 'all' ? 3 : mode === 'one' ? 1 : 0);

/** One avatar to let out, or none while the page is hidden or enough are out. */
export function pick_hop_out(visible: readonly string[], out: readonly string[], mode: 'off' | 'one' | 'all', hidden: boolean, random: Random): string | null {
  if (hidden || out.length >= hop_out_limit(mode) || 1 + out.length >= 6) return null;
  const free = visible.filter((id) => !out.includes(id));
  if (free.length === 0) return null;
  return free[Math.min(free.length - 1, Math.floor(random() * free.length))]!;
}
