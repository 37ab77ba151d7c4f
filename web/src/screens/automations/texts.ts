import type { Automation, AutomationRun, Mailbox } from '../../api/records/automations';
import type { Tone } from '../../ui/badges';

type ActionType = Automation['actions'][number]['type'];

export const ACTION_LABELS: Record<ActionType, string> = {
  task: 'Task',
  playbook: 'Playbook',
  command: 'Command',
  reply: 'Reply',
  forward: 'Forward',
  notify: 'Notify',
  mark: 'Mark',
  move: 'Move',
  ticket: 'Ticket',
};

export interface Status {
  kind: 'disabled' | 'limited' | 'paused' | 'active';
  label: string;
  tone: Tone;
  detail: string | null;
  toggle: boolean;
}

export function automation_status(a: Pick<Automation, 'paused' | 'pausedBy' | 'pauseReason'>): Status {
  if (!a.paused) return { kind: 'active', label: 'Active', tone: 'success', detail: null, toggle: true };
  if (a.pausedBy === 'config') {
    return { kind: 'disabled', label: 'Off in config.toml', tone: 'neutral', detail: a.pauseReason, toggle: false };
  }
  if (a.pausedBy === 'policy') {
    return { kind: 'limited', label: 'Paused by a limit', tone: 'warning', detail: a.pauseReason, toggle: true };
  }
  const detail = a.pauseReason ?? (a.pausedBy ? `Paused by ${a.pausedBy}` : null);
  return { kind: 'paused', label: 'Paused', tone: 'neutral', detail, toggle: true };
}

const RUN_STATUS: Record<AutomationRun['status'], [string, Tone]> = {
  not_matched: ['Not matched', 'neutral'],
  limited: ['Limit hit', 'warning'],
  running: ['Running', 'info'],
  queued: ['Queued', 'info'],
  waiting: ['Waiting for approval', 'warning'],
  done: ['Done', 'success'],
  failed: ['Failed', 'danger'],
  interrupted: ['Interrupted', 'warning'],
};

export function run_status(run: Pick<AutomationRun, 'status' | 'actions'>): { label: string; tone: Tone } {
  const sent = run.status === 'done' && run.actions.some((a) => (a.type === 'reply' || a.type === 'forward') && a.status === 'done');
  if (sent) return { label: 'Sent', tone: 'success' };
  const [label, tone] = RUN_STATUS[run.status];
  return { label, tone };
}

const ACTION_STATUS: Record<AutomationRun['actions'][number]['status'], [string, Tone]> = {
  pending: ['Not yet', 'neutral'],
  running: ['Running', 'info'],
  done: ['Done', 'success'],
  skipped: ['Skipped', 'neutral'],
  failed: ['Failed', 'danger'],
  waiting: ['Waiting for you', 'warning'],
  interrupted: ['Interrupted', 'warning'],
};

export function action_status(status: AutomationRun['actions'][number]['status']): { label: string; tone: Tone } {
  const [label, tone] = ACTION_STATUS[status];
  return { label, tone };
}

const upper_first = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const quoted_mailbox = (name: string) => `mailbox “${name}”`;

function listed_senders(t: Automation['trigger']): string[] | null {
  return t.anySender || t.senders.length === 0 ? null : t.senders;
}

export function trigger_line(a: Pick<Automation, 'trigger' | 'actions'>): string {
  const senders = listed_senders(a.trigger);
  let who = 'anyone';
  if (senders) {
    who = senders.slice(0, 2).join(', ');
    if (senders.length > 2) who += ` +${senders.length - 2} more`;
  }
  const actions = a.actions
    .map((x) => ACTION_LABELS[x.type] + (x.send === 'ask' ? ' (asks you)' : x.send === 'auto' ? ' (to the thread)' : ''))
    .join(' + ');
  return `Email from ${who} → ${actions}`;
}

const read_sender = (s: string) => (s.startsWith('@') ? `anyone at ${s.slice(1)}` : s);

function or_list(items: string[]): string {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} or ${items[items.length - 1]}`;
}

export function when_text(t: Automation['trigger']): string {
  const where = t.folders.length > 0 ? `${t.folders.join(', ')} of ${quoted_mailbox(t.mailbox)}` : quoted_mailbox(t.mailbox);
  const senders = listed_senders(t);
  const from = senders ? or_list(senders.map(read_sender)) : 'anyone';
  const dmarc = t.requireDmarc ? ', and the sender’s domain passes DMARC' : ' (DMARC is not required)';
  return `When an email arrives in ${where} from ${from}${dmarc}.`;
}

export function if_lines(conditions: readonly string[]): string[] {
  if (conditions.length === 0) return ['Every such email (no other conditions).'];
  return conditions.map((c) => upper_first(c.replace(/(^|[\s(])@(?=[A-Za-z0-9])/g, '$1anyone at ')));
}

export function then_lines(actions: Automation['actions']): string[] {
  return actions.map((a, i) => `${i + 1}. ${upper_first(a.summary)}`);
}

export function kb_size(kb: number): string {
  if (kb < 1024) return `${kb} KB`;
  const mb = kb / 1024;
  return `${Number.isInteger(mb) ? mb : mb.toFixed(1)} MB`;
}

export function limits_text(l: Automation['limits']): string {
  const tasks = l.tasksPerDay === 0 ? 'no tasks' : `${l.tasksPerDay} ${l.tasksPerDay === 1 ? 'task' : 'tasks'} a day`;
  return (
    `At most ${l.perHour} runs an hour and ${l.perSenderPerHour} per sender; ${tasks}; ` +
    `emails up to ${kb_size(l.maxEmailKb)}, attachments up to ${kb_size(l.maxAttachmentKb)}. ` +
    'Hitting a limit pauses it and tells you.'
  );
}

export function byte_size(bytes: number): string {
  return kb_size(Math.max(1, Math.ceil(bytes / 1024)));
}

type EmailLike = { from: string | null; fromName: string | null; subject: string };

export function sender_text(e: EmailLike): string {
  if (e.from && e.fromName) return `${e.fromName} <${e.from}>`;
  return e.from ?? 'unknown sender';
}

export function subject_text(e: EmailLike): string {
  const s = e.subject.trim();
  return s ? `“${s}”` : '(no subject)';
}

export function gate_text(g: { allowed: boolean; detail: string }): string {
  return `${g.allowed ? 'Sender allowed' : 'Sender not allowed'}: ${g.detail}`;
}

export interface TestResult {
  gate: { allowed: boolean; detail: string };
  conditions: { condition: string; passed: boolean; detail: string | null }[];
  matched: boolean;
  limit: string | null;
  actions: { skip: string | null }[];
}

export function verdict(r: TestResult): { label: string; tone: Tone; reason: string } {
  if (!r.gate.allowed) return { label: 'Would not run', tone: 'neutral', reason: gate_text(r.gate) };
  if (!r.matched) {
    const failed = r.conditions.find((c) => !c.passed);
    const reason = failed ? `Condition not met: ${failed.condition}${failed.detail ? ` (${failed.detail})` : ''}` : '';
    return { label: 'Would not run', tone: 'neutral', reason };
  }
  if (r.limit) return { label: 'Would hit a limit', tone: 'warning', reason: r.limit };
  const skipped = r.actions.filter((a) => a.skip !== null).length;
  const reason = skipped > 0 ? `${skipped} of ${r.actions.length} actions would be skipped` : '';
  return { label: 'Would run', tone: 'success', reason };
}

export interface RunLink {
  taskId: string;
  label: string;
}

export function run_links(run: Pick<AutomationRun, 'actions' | 'taskId'>): RunLink[] {
  const links: RunLink[] = [];
  const add = (taskId: string, label: string) => {
    if (!links.some((l) => l.taskId === taskId)) links.push({ taskId, label });
  };
  for (const a of run.actions) {
    if (a.taskId) add(a.taskId, a.type === 'playbook' ? 'Open the playbook’s task' : 'Open the task it created');
  }
  if (run.taskId) {
    const waits = run.actions.some((a) => a.approvalId && a.status === 'waiting');
    add(run.taskId, waits ? 'Review the email to send' : 'Open the run’s task');
  }
  return links;
}

export function list_meta(list: readonly Automation[]): string {
  const counts = { limited: 0, paused: 0, disabled: 0 };
  for (const a of list) {
    const kind = automation_status(a).kind;
    if (kind !== 'active') counts[kind] += 1;
  }
  const parts = [`${list.length} ${list.length === 1 ? 'automation' : 'automations'}`];
  if (counts.limited) parts.push(`${counts.limited} paused by a limit`);
  if (counts.paused) parts.push(`${counts.paused} paused`);
  if (counts.disabled) parts.push(`${counts.disabled} off`);
  return parts.join(' · ');
}

export interface MailboxStatus {
  label: string;
  tone: Tone;
  detail: string | null;
}

export function mailbox_status(m: Mailbox | null | undefined): MailboxStatus {
  if (!m) return { label: 'Mailbox unknown', tone: 'neutral', detail: null };
  const broken = m.folders.find((f) => f.error);
  if (!m.connected || broken) {
    return { label: 'Not connected', tone: 'danger', detail: broken?.error ?? `Cannot reach ${m.imapHost}; Vantrel keeps retrying.` };
  }
  if (m.folders.some((f) => !f.idle)) {
    return { label: 'Connected · polling', tone: 'success', detail: 'New mail is checked every so often.' };
  }
  return { label: 'Connected', tone: 'success', detail: 'New mail arrives at once (IMAP IDLE).' };
}

/** The page's own cap on pasted mail, and the contract's cap on a whole request body. */
export const PASTE_MAX_BYTES = 10_485_760;
export const BODY_MAX_BYTES = 10_551_296;
export const TOO_LARGE = 'That email is larger than 10 MB.';

/** What `{"raw":…}` adds around the text in the request body. */
const BODY_OVERHEAD = '{"raw":""}'.length;

/**
 * The text's size in UTF-8 (a lone surrogate as the three bytes of U+FFFD, as
 * the encoder writes it) and the size of `{"raw":text}` as JSON.stringify
 * writes it, counted in one pass without building either.
 */
export function paste_sizes(text: string): { bytes: number; body: number } {
  let bytes = 0;
  let body = BODY_OVERHEAD;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      bytes += 1;
      if (c === 0x22 || c === 0x5c || c === 0x08 || c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d) body += 2;
      else body += c < 0x20 ? 6 : 1;
    } else if (c < 0x800) {
      bytes += 2;
      body += 2;
    } else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      body += 4;
      i += 1;
    } else if (c >= 0xd800 && c <= 0xdfff) {
      bytes += 3;
      body += 6;
    } else {
      bytes += 3;
      body += 3;
    }
  }
  return { bytes, body };
}

/**
 * Whether a pasted email may be sent for a test. JSON escapes each line break and quote, so the text
 * alone under 10 MB can still make a body the Supervisor refuses: both limits must hold. The length
 * alone settles most texts (a UTF-16 unit is 1 to 3 bytes, and 1 to 6 in JSON); only the band between
 * is counted.
 */
export function paste_problem(text: string): string | null {
  if (text.length > PASTE_MAX_BYTES) return TOO_LARGE;
  if (text.length * 3 <= PASTE_MAX_BYTES && text.length * 6 + BODY_OVERHEAD <= BODY_MAX_BYTES) return null;
  const { bytes, body } = paste_sizes(text);
  return bytes > PASTE_MAX_BYTES || body > BODY_MAX_BYTES ? TOO_LARGE : null;
}

/** A run history newest first, by when each email arrived; an equal time keeps the order it came in. */
export function runs_newest_first<T extends Pick<AutomationRun, 'createdAt'>>(runs: readonly T[]): T[] {
  return [...runs].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
}
