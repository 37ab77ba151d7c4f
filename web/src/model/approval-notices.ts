// Desktop-notice wording of a waiting approval, the user's quiet hours, and the
// texts of the permission-bypass mode.

const BODIES: Readonly<Record<string, string>> = {
  run_command: 'An agent is waiting for you to allow an action.',
  web_access: 'An agent is waiting for you to allow a website.',
  use_howto: 'A chat asks whether to use a how-to Vantrel learned.',
  folder_access: 'An agent is waiting for you to allow a folder.',
  install_packages: 'An agent is waiting for you to allow installing packages.',
  answer_question: 'An agent has a question for you.',
  approve_plan: 'A plan is waiting for your approval.',
};

export function approval_notice(approval: { action: string; risk: string }): { title: string; body: string } {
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

export const BYPASS_NAME = 'Bypass permissions';
export const BYPASS_SHORT =
  'allows the agent’s in-sandbox permission asks without pausing; merges, pushes, deploys, posts and new folders still ask';
export const BYPASS_WARNING = [
  'The agent in this chat will no longer pause for permission to run commands in its sandbox.',
  'Still enforced: the hardline blocklist, the sandbox itself, and your approval for anything that leaves it (merges, pushes, deploys, posts, tickets, money) and for new folders on your machine.',
  'Every allowed action is noted in the chat and recorded in the audit log.',
].join(' ');
export const BYPASS_GLYPH = '⏵⏵⏵';
export const BYPASS_TOOLTIP = `${BYPASS_NAME}: ${BYPASS_SHORT}`;

export function bypass_status_line(on: boolean, publicWebsites = false): string {
  if (!on) return `${BYPASS_NAME} is off: the agent pauses at each permission ask.`;
  return (
    `${BYPASS_NAME} is ON${publicWebsites ? ', with every public website allowed' : ''}` +
    '. In-sandbox asks are allowed without pausing; approvals for anything leaving the sandbox still apply.' +
    ' `/permissions bypass off` turns it off.'
  );
}

/** The chip shows while a session bypasses permission asks, but never on a guest's task. */
export const shows_bypass_chip = (session: { bypass?: boolean | null | undefined; guestId?: string | null | undefined }) =>
  Boolean(session.bypass) && !session.guestId;
