import type { Guest, Sharing } from '../../api/records/sharing';
import { duration } from '../../model/format';
import { check_length, check_plain_text, first_refusal, type Refusal } from '../../model/validators';

/** Used over quota, capped at 1; with a zero quota it is full once anything was used. */
export function meter_value(used: number, quota: number): number {
  if (quota <= 0) return used > 0 ? 1 : 0;
  return Math.min(1, used / quota);
}

export const devices_text = (n: number) => `${n} ${n === 1 ? 'device' : 'devices'}`;

const time = (iso: string) => new Date(iso).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });

export function queue_text(g: Pick<Guest, 'queue' | 'usage'>): string {
  let text = g.queue.position === null ? 'nothing waiting' : `#${g.queue.position}`;
  if (g.queue.estimatedStartAt) text += ` · starts about ${time(g.queue.estimatedStartAt)}`;
  if (g.queue.parkedUntil) text += ` · parked until ${time(g.queue.parkedUntil)}`;
  if (g.usage.running > 0) text += ` · ${g.usage.running} running`;
  return text;
}

export function disk_text(q: Pick<Guest['quotas'], 'repoMaxMb' | 'diskMaxMb'>): string | null {
  if (q.repoMaxMb === null && q.diskMaxMb === null) return null;
  const cap = (mb: number | null) => (mb === null ? 'no cap' : `${mb} MB`);
  return `Disk: ${cap(q.repoMaxMb)} per project, ${cap(q.diskMaxMb)} in all`;
}

export function claude_text(mode: Guest['claude']['mode']): string {
  if (mode === 'owner') return 'Claude: your subscription';
  if (mode === 'own_login') return 'Claude: their own subscription login';
  return 'Claude: off (local models only)';
}

export function gpu_text(g: Pick<Guest, 'usage' | 'quotas'>): string {
  return `${duration(g.usage.gpuMs)} / ${g.quotas.gpuHoursPerDay} h`;
}

export function queue_summary(s: Pick<Sharing, 'guestWindowOpen' | 'reason' | 'policyCeiling'>): string {
  return `Guest queue ${s.guestWindowOpen ? 'open' : 'closed'}: ${s.reason}. Guests may deliver ${s.policyCeiling.draftPrs ? 'draft PRs' : 'nothing'}; merges and deploys stay yours.`;
}

/** Claude is shared only when the typed name is exactly the guest's. */
export const claude_name_ok = (typed: string, name: string) => typed === name;

/** A guest's name: at most 64 characters as a reader counts them. */
export const invite_name_refusal = (name: string): Refusal => first_refusal(check_plain_text(name, 'name'), check_length(name.trim(), 64, 'name'));
