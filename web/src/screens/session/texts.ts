import { MEMBER_COLOURS } from '../../model/crew/identities';
import type { Task } from '../../model/records';
import type { Activity } from '../../model/run/activity';

// ---- run limits ----

const SOURCES: Readonly<Record<string, string>> = {
  task: 'this task',
  role: 'its role',
  preset: 'its preset',
  settings: 'Settings › Limits',
  guest: 'the guest’s quota',
};
const source_text = (s: string) => SOURCES[s] ?? s;

/** Minutes as "{s} s" (at least 1 s), "{m} min", "{h} h" or "{h} h {m} min". */
export function minutes_text(min: number): string {
  if (min < 1) return `${Math.max(1, Math.round(min * 60))} s`;
  const whole = Math.floor(min);
  if (whole < 60) return `${whole} min`;
  const h = Math.floor(whole / 60);
  const m = whole % 60;
  return m === 0 ? `${h} h` : `${h} h ${m} min`;
}

export function run_limits_text(limits: Task['runLimits'], now: number): string | null {
  if (!limits) return null;
  const turns = limits.maxTurns === 0 ? 'no turn limit' : `${limits.maxTurns} turns a run (${source_text(limits.turnsFrom)})`;
  if (!limits.endsAt) return `No time limit: works until you stop it · ${turns}`;
  const leftMin = Math.max(0, (Date.parse(limits.endsAt) - now) / 60_000);
  const left = leftMin < 1 ? 'under a minute' : minutes_text(leftMin);
  return `Time limit ${minutes_text(limits.maxTimeMin)} (${source_text(limits.timeFrom)}) · ${left} left · ${turns}`;
}

// ---- cron ----

const DAYS = ['Sundays', 'Mondays', 'Tuesdays', 'Wednesdays', 'Thursdays', 'Fridays', 'Saturdays'];
const NUMBER = /^\d+$/;

function clock(h: number, m: number): string {
  const hour = h % 12 === 0 ? 12 : h % 12;
  return `${hour}:${String(m).padStart(2, '0')} ${h < 12 ? 'AM' : 'PM'}`;
}

/** A five-field cron schedule in words; anything it cannot say plainly is shown as written. */
export function cron_in_words(cron: string): string {
  const fields = cron.trim().split(/\s+/);
  if (fields.length !== 5) return cron;
  const [min, hour, dom, month, dow] = fields as [string, string, string, string, string];
  if (dom !== '*' || month !== '*' || !NUMBER.test(min)) return cron;
  const m = Number(min);
  if (m > 59) return cron;
  if (hour === '*' && dow === '*') return m === 0 ? 'Every hour' : `Hourly at :${String(m).padStart(2, '0')}`;
  if (!NUMBER.test(hour) || Number(hour) > 23) return cron;
  const time = clock(Number(hour), m);
  if (dow === '*') return `Every day at ${time}`;
  if (dow === '1-5') return `Weekdays at ${time}`;
  if (dow === '0,6' || dow === '6,0') return `Weekends at ${time}`;
  if (NUMBER.test(dow) && Number(dow) <= 7) return `${DAYS[Number(dow) % 7]} at ${time}`;
  return cron;
}

// ---- confetti ----

export const CONFETTI_PIECES = 18;
export const CONFETTI_MS = 2000;
const SKINS = Object.values(MEMBER_COLOURS);

export interface ConfettiPiece {
  dx: number;
  rise: number;
  delayMs: number;
  colour: string;
}

export function confetti_pieces(n = CONFETTI_PIECES): ConfettiPiece[] {
  return Array.from({ length: n }, (_, i) => ({
    dx: (((i * 37) % 100) - 50) * 6,
    rise: (40 + ((i * 53) % 60)) * 2,
    delayMs: (i % 6) * 40,
    colour: SKINS[i % SKINS.length]!,
  }));
}

/** A finish worth a burst: done, or its work handed over for approval. */
export const is_finish = (state: Task['state']) => state === 'done' || state === 'awaiting_approval';

// ---- the live agent line ----

const MODEL_PREFIX = /^the model (?:is|has)\s+/i;

// Mid-sentence, "Working it out" reads "working it out"; a word in capitals ("README") stays.
const mid_sentence = (doing: string) => doing.replace(/^([A-Z])(?=[a-z]*(?:\s|$))/, (c) => c.toLowerCase());

export function live_sentence(a: Pick<Activity, 'name' | 'state' | 'doing'>): string {
  const { name, doing } = a;
  switch (a.state) {
    case 'approval': {
      const what = /^Waiting for you to allow (.+)$/.exec(doing)?.[1];
      return what ? `${name} is waiting for you to allow ${what}` : `${name} is waiting for you`;
    }
    case 'paused':
      return `${name} is paused`;
    case 'pausing':
      return `${name} will pause after this step`;
    case 'thinking':
      return /^thinking/i.test(doing) ? `${name} is thinking` : `${name} is ${mid_sentence(doing)}`;
    case 'queued':
      return `${name} is ${doing.replace(/^queued: /, 'queued, ')}`;
    default:
      return `${name} is ${mid_sentence(doing.replace(/…$/, '').replace(MODEL_PREFIX, ''))}`;
  }
}

// ---- the header's sub-line in the chat layout ----

export function crew_sub_line(lead: string, helpers: readonly string[], agent: string, project: string): string {
  if (helpers.length >= 2) {
    const named = helpers.every((h) => h.trim() !== '');
    return named ? `${lead} leads · ${helpers.join(', ')} · ${project}` : `${lead} leads · ${helpers.length} helpers · ${project}`;
  }
  return `${agent} · ${project}`;
}

export const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;
