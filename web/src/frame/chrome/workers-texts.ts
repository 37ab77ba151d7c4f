import type { NamedWorker, WorkerSlots } from '../../api/records/workers';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function slots_summary(w: WorkerSlots): string {
  const n = w.workers.length;
  const m = w.workers.filter((x) => x.paused).length;
  if (n === 1 && m === 1) return 'The worker is paused';
  if (n > 0 && m === n) return `All ${n} workers paused`;
  if (m > 0) return `${plural(n, 'worker', 'workers')}, ${m} paused`;
  return plural(n, 'worker', 'workers');
}

export function slot_status(slot: { paused: boolean; taskId: string | null }, title: (id: string) => string) {
  if (slot.paused && slot.taskId) return { text: `Paused: finishing “${title(slot.taskId)}”, then nothing new`, tone: 'warning' } as const;
  if (slot.paused) return { text: 'Paused: starts nothing new', tone: 'warning' } as const;
  if (slot.taskId) return { text: `Running “${title(slot.taskId)}”`, tone: 'success' } as const;
  return { text: 'Idle: takes the next task', tone: 'neutral' } as const;
}

export function roster_summary(workers: readonly NamedWorker[]): string {
  const paused = workers.filter((w) => w.paused).length;
  return `${plural(workers.length, 'named worker', 'named workers')}${paused > 0 ? `, ${paused} paused` : ''}`;
}

export function named_worker_line(w: NamedWorker, typeName: string): string {
  const n = w.running.length;
  const state = w.problem || (w.paused ? (n > 0 ? `paused, finishing ${n}` : 'paused') : n > 0 ? `running ${n}` : 'idle');
  const projects = w.projects.length > 0 ? ` · ${w.projects.join(', ')}` : '';
  return `${w.name} · ${typeName} · ${state}${projects}`;
}
