import type { Build, Deployment, Environment } from '../../api/records/ship';
import type { Tone } from '../../ui/badges';

const STATES: Record<string, [string, Tone]> = {
  awaiting_approval: ['waiting for you', 'warning'],
  queued: ['queued', 'neutral'],
  running: ['running', 'info'],
  checking: ['health check', 'info'],
  succeeded: ['succeeded', 'success'],
  failed: ['failed', 'danger'],
  cancelled: ['cancelled', 'neutral'],
};

export function ship_state(state: string): { label: string; tone: Tone } {
  const [label, tone] = STATES[state] ?? [state, 'neutral'];
  return { label, tone };
}

export const APPROVALS: Record<Environment['approval'], string> = {
  ask: 'asks every time',
  auto: 'automatic (a rule allows it)',
  auto_pending: 'asks until you approve its auto rule',
  auto_rejected: 'asks (auto rule not approved)',
};

export const short_commit = (c: string | null | undefined) => (c ? c.slice(0, 7) : '—');

export function file_size(bytes: number): string {
  if (bytes >= 1_048_576) return `${(bytes / 1_048_576).toFixed(1)} MB`;
  return `${Math.ceil(bytes / 1024)} KB`;
}

export function environment_line(e: Environment): string {
  const method = e.method === 'command' ? 'command in a sandbox' : 'GitHub Actions';
  return `${method} · ${APPROVALS[e.approval]}${e.current ? ` · now ${short_commit(e.current)}` : ''}`;
}

export function deploy_title(d: Deployment): string {
  return `${d.kind === 'rollback' ? 'Roll back' : 'Deploy'} ${d.repo} → ${d.environment} ${short_commit(d.commit)}`;
}

export function build_source(b: Pick<Build, 'ref' | 'fromTask'>): string {
  return b.ref ?? (b.fromTask ? `task ${b.fromTask}` : 'HEAD');
}

export function health_line(d: Deployment): { text: string; tone: Tone } | null {
  if (d.health) return { text: `Health check ${d.health.passed ? 'passed' : 'failed'}: ${d.health.detail}`, tone: d.health.passed ? 'success' : 'danger' };
  return d.reason ? { text: d.reason, tone: 'neutral' } : null;
}
