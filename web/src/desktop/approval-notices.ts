import type { Approval } from '../api/records/approval';

const BODIES: Readonly<Record<string, string>> = {
  run_command: 'An agent is waiting for you to allow an action.',
  web_access: 'An agent is waiting for you to allow a website.',
  use_howto: 'A chat asks whether to use a how-to Vantrel learned.',
  folder_access: 'An agent is waiting for you to allow a folder.',
  install_packages: 'An agent is waiting for you to allow installing packages.',
  answer_question: 'An agent has a question for you.',
  approve_plan: 'A plan is waiting for your approval.',
};

export function approval_notice(approval: Pick<Approval, 'action' | 'risk'>): { title: string; body: string } {
  return {
    title: approval.risk === 'high' ? 'Vantrel needs you (high risk)' : 'Vantrel needs you',
    body: BODIES[approval.action] ?? 'Something is waiting for your approval.',
  };
}

const RANGE = /^([01]\d|2[0-3]):([0-5]\d)-([01]\d|2[0-4]):([0-5]\d)$/;

/** Whether the local time falls in any "HH:MM-HH:MM" range; malformed ranges are ignored. */
export function in_quiet_hours(ranges: readonly string[], at: Date): boolean {
  const t = at.getHours() * 60 + at.getMinutes();
  return ranges.some((range) => {
    const m = RANGE.exec(range);
    if (!m) return false;
    const start = Number(m[1]) * 60 + Number(m[2]);
    const end = Number(m[3]) * 60 + Number(m[4]);
    return start <= end ? start <= t && t < end : t >= start || t < end;
  });
}

/**
 * Remembers which pending approvals were seen. The first list only marks what
 * is already waiting, so a reload never notifies old approvals.
 */
export class PendingApprovalTracker {
  private known = new Set<string>();
  private primed = false;

  take(approvals: readonly Approval[]): Approval[] {
    const pending = approvals.filter((a) => a.status === 'pending');
    const fresh = pending.filter((a) => !this.known.has(a.id));
    fresh.forEach((a) => this.known.add(a.id));
    if (!this.primed) {
      this.primed = true;
      return [];
    }
    return fresh;
  }
}
