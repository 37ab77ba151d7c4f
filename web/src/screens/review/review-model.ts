import type { ReviewReport } from '../../api/records/reports';
import type { Approval, Artifact, SupervisorEvent } from '../../model/records';

export interface LineComment {
  file: string;
  line: number;
  text: string;
}

export interface Finding {
  file?: string | undefined;
  line?: number | undefined;
  comment: string;
}

export interface Findings {
  summary: string | null;
  /** true, false, or null when the reviewer gave no verdict */
  approved: boolean | null;
  items: readonly Finding[];
}

export const REQUEST_HEADING = 'Please make these changes before I approve:';

/** The one steer that carries the user's line comments and the box's text. */
export function review_request_text(comments: readonly LineComment[], extra: string): string {
  const lines = [REQUEST_HEADING, ...comments.map((c) => `- ${c.file}:${c.line}: ${c.text}`)];
  const rest = extra.trim();
  if (rest !== '') lines.push(rest);
  return lines.join('\n');
}

/** The newest review the task's events carry; else the review report; else none. */
export function review_findings(events: readonly SupervisorEvent[], report: ReviewReport | null): Findings | null {
  for (let i = events.length - 1; i >= 0; i--) {
    const e = events[i]!;
    if (e.type !== 'step.progress' || e.data.message.type !== 'review') continue;
    const m = e.data.message;
    return { summary: m.summary || null, approved: m.verdict === 'approve', items: m.comments };
  }
  if (report === null) return null;
  return {
    summary: report.summary || null,
    approved: report.verdict === undefined ? null : report.verdict === 'approve',
    items: report.comments,
  };
}

export const finding_place = (f: Finding) => (f.file ? `${f.file}${f.line !== undefined ? `:${f.line}` : ''}` : '');

/** What "Fix it" asks of an agent that does not review a pull request. */
export function fix_steer_text(f: Finding): string {
  const place = finding_place(f);
  return `Fix this review finding${place ? ` in ${place}` : ''}: ${f.comment}`;
}

/** A reply to a reviewer's note on a line, sent as a steer. */
export const reply_steer_text = (file: string, line: number, finding: string, reply: string) =>
  `About ${file}:${line} (“${finding}”): ${reply.trim()}`;

export const DELIVERY_KINDS: ReadonlySet<string> = new Set(['deliver_branch', 'merge_pr', 'merge_local', 'push_remote']);

/** The task's pending delivery approval, from the store's list and the task's detail; a decided copy wins. */
export function pending_delivery(taskId: string, listed: readonly Approval[], held: readonly Approval[]): Approval | null {
  const all = [...listed, ...held].filter((a) => a.taskId === taskId && DELIVERY_KINDS.has(a.action));
  const decided = new Set(all.filter((a) => a.status !== 'pending').map((a) => a.id));
  return all.find((a) => a.status === 'pending' && !decided.has(a.id)) ?? null;
}

/** The newest artifact of a kind (the later `createdAt`, then the later in the list). */
export function newest_artifact(artifacts: readonly Artifact[], kind: Artifact['kind'], stepId?: string | null): Artifact | null {
  let newest: Artifact | null = null;
  for (const a of artifacts) {
    if (a.kind !== kind || (stepId !== undefined && a.stepId !== stepId)) continue;
    if (newest === null || Date.parse(a.createdAt) >= Date.parse(newest.createdAt)) newest = a;
  }
  return newest;
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  defaultPrevented: boolean;
  target: EventTarget | null;
}

const TEXT_TAGS: ReadonlySet<string> = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

export function is_text_field(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  return TEXT_TAGS.has(el.tagName) || el.isContentEditable === true || el.getAttribute('contenteditable') === 'true';
}

/**
 * Whether Ctrl/Cmd+Enter approves the delivery: only a press nobody handled
 * (the comment box adds its comment and stops there) and not typed in a field,
 * so a half-written request is never approved past.
 */
export function approves_on_key(e: KeyPress, pending: boolean): boolean {
  if (!pending || e.key !== 'Enter' || e.shiftKey || !(e.ctrlKey || e.metaKey)) return false;
  return !e.defaultPrevented && !is_text_field(e.target);
}

const HUNK = /^@@ -\d+(?:,(\d+))? \+\d+(?:,(\d+))? @@/;

/**
 * A diff cut into one text per file, so the changes view can show one file at
 * a time. Cuts at "diff --git" lines when git wrote them; else at "--- " lines
 * outside a hunk (a hunk's own lines are counted, so a deleted "-- " line is
 * never taken for a header).
 */
export function diff_file_texts(text: string): string[] {
  const lines = text.split('\n');
  const git = lines.some((l) => l.startsWith('diff --git '));
  const starts: number[] = [];
  let oldLeft = 0;
  let newLeft = 0;
  lines.forEach((l, i) => {
    if (git) {
      if (l.startsWith('diff --git ')) starts.push(i);
      return;
    }
    if (oldLeft > 0 || newLeft > 0) {
      if (l.startsWith('-')) oldLeft--;
      else if (l.startsWith('+')) newLeft--;
      else if (l.startsWith(' ') || l === '') {
        oldLeft--;
        newLeft--;
      }
      return;
    }
    const hunk = HUNK.exec(l);
    if (hunk) {
      oldLeft = hunk[1] === undefined ? 1 : Number(hunk[1]);
      newLeft = hunk[2] === undefined ? 1 : Number(hunk[2]);
      return;
    }
    if (l.startsWith('--- ') && lines[i + 1]?.startsWith('+++ ')) starts.push(i);
  });
  if (starts.length === 0) return text.trim() === '' ? [] : [text];
  return starts.map((s, k) => {
    const chunk = lines.slice(s, starts[k + 1] ?? lines.length).join('\n');
    return chunk.endsWith('\n') ? chunk : `${chunk}\n`;
  });
}
