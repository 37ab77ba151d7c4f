// What an approval or question card shows and which call each control makes; no DOM here.
import { approval_kind_label, approval_texts } from '../../model/approval-texts';
import type { Approval } from '../../model/records';

type Decision = { decision: 'approve'; remember?: boolean } | { decision: 'reject'; reason: string };

export const ACCESS_KINDS: ReadonlySet<string> = new Set(['web_access', 'folder_access', 'install_packages']);
export const DELIVERY_KINDS: ReadonlySet<string> = new Set(['deliver_branch', 'merge_pr', 'merge_local', 'push_remote']);

export const is_question = (a: Pick<Approval, 'action'>) => a.action === 'answer_question';
export const from_chat = (a: Pick<Approval, 'chatId'>) => a.chatId != null && a.chatId !== '';

// ---- question options ----

const OPTION_LINE = /^(?:\d{1,2}[.)]|\(?[a-f][.)]|[-*•])\s+(\S.*)$/;
const MAX_OPTIONS = 6;
const MAX_OPTION_LENGTH = 120;

/** The options listed at the end of a question and the line they start at; null when there is no valid list. */
function trailing_options(summary: string): { options: string[]; start: number } | null {
  const lines = summary.split('\n').map((l) => l.trim());
  const found: string[] = [];
  let start = lines.length;
  for (let i = lines.length - 1; i >= 0; i -= 1) {
    const line = lines[i]!;
    if (line === '' && found.length === 0) continue;
    const m = OPTION_LINE.exec(line);
    if (!m) break;
    found.unshift(m[1]!.trim().replace(/[.;,]$/, ''));
    start = i;
  }
  if (found.length < 2 || found.length > MAX_OPTIONS) return null;
  if (found.some((o) => o.length < 1 || o.length > MAX_OPTION_LENGTH)) return null;
  return { options: found, start };
}

export function question_options(summary: string): string[] {
  return trailing_options(summary)?.options ?? [];
}

export function question_text(summary: string): string {
  const list = trailing_options(summary);
  if (!list) return summary.trim();
  return summary.split('\n').slice(0, list.start).join('\n').trim();
}

export interface MarkedOption {
  /** the text to show and to answer with: the marker cut off on the recommended one */
  text: string;
  recommended: boolean;
  note: string | null;
}

const SEP = '[:,·-]';
const IN_BRACKETS = new RegExp(`^(.*?)\\s*(?:\\(\\s*recommended(?:\\s*${SEP}\\s*([^)]*?))?\\s*\\)|\\[\\s*recommended(?:\\s*${SEP}\\s*([^\\]]*?))?\\s*\\])$`, 'i');
const AFTER_DASH = new RegExp(`^(.*?)\\s*[-–—·:]\\s*recommended(?:\\s*${SEP}\\s*(.*?))?\\s*$`, 'i');

/** Marks the first option that calls itself recommended; the others keep their text as written. */
export function mark_recommended(options: readonly string[]): MarkedOption[] {
  let marked = false;
  return options.map((option) => {
    if (!marked) {
      const m = IN_BRACKETS.exec(option) ?? AFTER_DASH.exec(option);
      const text = m?.[1]?.trim();
      if (m && text) {
        marked = true;
        const note = (m[2] ?? m[3] ?? '').trim();
        return { text, recommended: true, note: note === '' ? null : note };
      }
    }
    return { text: option, recommended: false, note: null };
  });
}

// ---- titles and the decided line ----

/** The card's title: by kind when the asker is known, else the kind's card title ("chat" for a chat's). */
export function card_title(approval: Pick<Approval, 'action' | 'chatId'>, name: string | null): string {
  const chat = from_chat(approval);
  const texts = approval_texts(approval.action, chat);
  if (name) {
    const kind = approval.action;
    if (kind === 'answer_question') return `${name} has a question`;
    if (kind === 'approve_plan') return `${name} has a plan for you to check`;
    if (DELIVERY_KINDS.has(kind) && kind !== 'push_remote') return `${name} is ready to merge`;
    if (kind === 'run_command') return `${name} wants to run a command`;
    if (kind === 'web_access') return `${name} wants to open a website`;
    if (kind === 'use_howto') return `${name} would like to use a how-to`;
    if (kind === 'folder_access' || kind === 'folder_write') return `${name} wants to use a folder`;
    if (kind === 'install_packages') return `${name} wants to install packages`;
    return `${name} needs your OK: ${texts.title}`;
  }
  return chat ? texts.title.replace(/\btask\b/, 'chat') : texts.title;
}

export interface DecidedLine {
  badge: string;
  tone: 'success' | 'danger';
  text: string;
}

export function decided_line(approval: Approval, time: (iso: string) => string): DecidedLine {
  const approved = approval.status === 'approved';
  const badge = is_question(approval) ? (approved ? 'answered' : 'skipped') : approval.status;
  let text = approval_kind_label(approval.action);
  // a decided question keeps what was asked; its reason is the answer given, or why it was skipped
  const asked = is_question(approval) ? question_text(approval.summary) : '';
  if (asked) text += ` “${asked}”`;
  if (approval.reason) text += `: ${approval.reason}`;
  if (approval.decidedBy) text += ` by ${approval.decidedBy}`;
  if (approval.decidedAt) text += ` at ${time(approval.decidedAt)}`;
  return { badge, tone: approved ? 'success' : 'danger', text };
}

// ---- bodies ----

export interface Email {
  headline: string;
  from: string;
  to: string[];
  cc: string[];
  subject: string;
  inReplyTo: string | null;
  attached: string | null;
  body: string;
}

const EMAIL_KEYS = new Map([
  ['From', 'from'],
  ['To', 'to'],
  ['Cc', 'cc'],
  ['Subject', 'subject'],
  ['In reply to', 'inReplyTo'],
  ['Attached', 'attached'],
] as const);

const list = (value: string) => value.split(',').map((v) => v.trim()).filter((v) => v !== '');

/** A send_email summary read as an email; null when it is not one. */
export function read_email(summary: string): Email | null {
  const lines = summary.replace(/\r\n/g, '\n').split('\n');
  const headline = lines[0]?.trim() ?? '';
  if (headline === '' || lines[1]?.trim() !== '') return null;
  const headers = new Map<string, string>();
  let i = 2;
  for (; i < lines.length && lines[i]!.trim() !== ''; i += 1) {
    const line = lines[i]!;
    const at = line.indexOf(': ');
    const key = at < 0 ? undefined : EMAIL_KEYS.get(line.slice(0, at).trim() as never);
    if (!key || headers.has(key)) return null;
    headers.set(key, line.slice(at + 2).trim());
  }
  if (i >= lines.length) return null;
  const from = headers.get('from');
  const to = list(headers.get('to') ?? '');
  const subject = headers.get('subject');
  if (!from || to.length === 0 || !subject) return null;
  return {
    headline,
    from,
    to,
    cc: list(headers.get('cc') ?? ''),
    subject,
    inReplyTo: headers.get('inReplyTo') || null,
    attached: headers.get('attached') || null,
    body: lines.slice(i + 1).join('\n').trim(),
  };
}

/** A push_remote summary: the sentence before ": git " and the command approving runs. */
export function push_parts(summary: string): { text: string; command: string | null } {
  const at = summary.indexOf(': git ');
  if (at < 0) return { text: summary, command: null };
  return { text: summary.slice(0, at), command: summary.slice(at + 2) };
}

// ---- buttons and decisions ----

export type CardAction =
  | { type: 'approve'; remember?: boolean }
  | { type: 'reject'; reason: string }
  | { type: 'reject-mode' }
  | { type: 'request-changes' }
  | { type: 'all-web' };

export interface CardButton {
  label: string;
  variant: 'primary' | 'ghost' | 'danger';
  title?: string;
  action: CardAction;
}

export function approve_label(approval: Pick<Approval, 'action' | 'chatId'>): string {
  if (approval.action === 'run_command' && from_chat(approval)) return 'Allow for this chat';
  return approval_texts(approval.action, from_chat(approval)).approve;
}

/** The buttons row in its order, for the card's kind group and where it is shown. */
export function card_buttons(approval: Pick<Approval, 'action' | 'chatId'>, where: { inline: boolean; compact: boolean }): CardButton[] {
  const kind = approval.action;
  const chat = from_chat(approval);
  const texts = approval_texts(kind, chat);
  const access = ACCESS_KINDS.has(kind);
  const buttons: CardButton[] = [{ label: approve_label(approval), variant: 'primary', action: { type: 'approve' } }];
  if (where.inline && kind !== 'answer_question' && !access && kind !== 'run_command' && kind !== 'use_howto') {
    buttons.push({ label: 'Request changes', variant: 'ghost', action: { type: 'request-changes' } });
  }
  if (access) {
    buttons.push({
      label: 'Allow once',
      variant: 'ghost',
      title: chat ? 'Only this answer; it asks again next time' : 'Only this task; later tasks ask again',
      action: { type: 'approve', remember: false },
    });
  }
  if (kind === 'web_access' && !where.compact && !chat) {
    buttons.push({ label: 'Allow all web for this task…', variant: 'ghost', action: { type: 'all-web' } });
  }
  if (kind === 'run_command' && !chat) {
    buttons.push({
      label: "Yes, and don't ask again",
      variant: 'ghost',
      title: 'Allows this from now on in this project (.claude/settings.local.json)',
      action: { type: 'approve', remember: true },
    });
  }
  if (kind === 'use_howto') {
    buttons.push({ label: 'Not this time', variant: 'ghost', action: { type: 'reject', reason: 'Not this time' } });
    buttons.push({ label: 'Delete it', variant: 'danger', action: { type: 'reject', reason: 'Delete it' } });
  } else if (access) {
    buttons.push({ label: 'Deny', variant: 'danger', action: { type: 'reject', reason: 'Denied' } });
  } else {
    const label = kind === 'run_command' && chat ? 'Deny…' : texts.reject;
    buttons.push({ label, variant: 'danger', action: { type: 'reject-mode' } });
  }
  return buttons;
}

export type CardCall =
  | { call: 'focus-answer' }
  | { call: 'answer'; taskId: string; text: string }
  | { call: 'decide'; body: Decision }
  | { call: 'none' };

/**
 * The call a decision makes. `remember` comes from the button ("Allow once" and all web give false,
 * "Yes, and don't ask again" true, a plain approve none); `reason` is a button's fixed reason or the
 * typed one.
 */
export function decide_card(
  decision: 'approve' | 'reject',
  options: { approval: Pick<Approval, 'action' | 'taskId'>; answer?: string; remember?: boolean; reason?: string },
): CardCall {
  const { approval } = options;
  if (decision === 'reject') {
    const reason = (options.reason ?? '').trim();
    return reason === '' ? { call: 'none' } : { call: 'decide', body: { decision: 'reject', reason } };
  }
  if (is_question(approval)) {
    const text = (options.answer ?? '').trim();
    return text === '' ? { call: 'focus-answer' } : { call: 'answer', taskId: approval.taskId, text };
  }
  return { call: 'decide', body: options.remember === undefined ? { decision: 'approve' } : { decision: 'approve', remember: options.remember } };
}

// ---- raise budget ----

export const MAX_RAISE_USD = 10_000;

export function budget_text(stateReason: string | null | undefined): string {
  const rest = (stateReason ?? '').replace(/^Budget reached:?\s*/, '').replace(/\.$/, '');
  return rest ? `Paused at its budget. ${rest}. Add money to let it go on.` : 'Paused at its budget. Add money to let it go on.';
}

export function first_raise(limitUsd: number | null | undefined): number {
  return limitUsd != null && Number.isFinite(limitUsd) && limitUsd >= 1 ? Math.ceil(limitUsd) : 1;
}

export function raise_amount(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 && value <= MAX_RAISE_USD ? value : null;
}
