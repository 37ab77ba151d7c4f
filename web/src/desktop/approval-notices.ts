import type { Approval } from '../api/records/approval';

export { approval_notice, in_quiet_hours } from '../model/approval-notices';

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
