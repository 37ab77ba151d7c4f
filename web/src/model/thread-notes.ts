import type { ProgressMessage } from './records';

type Msg<T extends ProgressMessage['type']> = Extract<ProgressMessage, { type: T }>;

const thousands = (n: number) => n.toLocaleString('en-US');

export function compaction_text(m: Msg<'compacted'>): string {
  const size =
    m.afterTokens === undefined
      ? `from ${thousands(m.beforeTokens)} tokens`
      : `${thousands(m.beforeTokens)} → ${thousands(m.afterTokens)} tokens`;
  const probe = m.probe === 'failed' ? '; the resume check missed something, so more was kept' : '';
  return `Context compacted (${size})${probe}`;
}

const drop_period = (text: string) => text.replace(/\.$/, '');

export function permission_text(m: Msg<'permission'>): string {
  const subject = m.subject.length > 120 ? `${m.subject.slice(0, 120)}…` : m.subject;
  const reason = drop_period(m.reason);
  if (m.tool === 'Site') {
    if (m.decision === 'ask') return `Waiting for you to allow ${subject}`;
    if (m.decision === 'allow') return `You allowed ${subject}`;
    return reason;
  }
  const object = m.tool === 'Bash' ? `\`${subject}\`` : `${m.tool} ${subject}`;
  if (m.by === 'hardline') return `Safety blocklist refused ${object}: it ${reason}`;
  if (m.decision === 'ask') return `Waiting for you to allow ${object}: ${reason}`;
  const verb = m.decision === 'allow' ? 'allowed' : 'refused';
  if (m.by === 'classifier') {
    const extra = [m.verdict && `${m.verdict} risk`, m.model].filter(Boolean).join(', ');
    return `Smart approvals ${verb} ${object}: ${reason}${extra ? ` (${extra})` : ''}`;
  }
  const actor = m.by === 'user' ? 'You' : m.by === 'rule' ? 'Your rule' : 'Smart approvals';
  return `${actor} ${verb} ${object}: ${reason}`;
}

function thinking_duration(ms: number): string {
  const s = Math.max(1, Math.round(ms / 1000));
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}m ${String(s % 60).padStart(2, '0')}s`;
}

export function thinking_label(
  block: { done: boolean; durationMs: number | null; at: string },
  now: number,
): string {
  if (block.done) return block.durationMs === null ? 'Thought' : `Thought for ${thinking_duration(block.durationMs)}`;
  const ms = now - Date.parse(block.at);
  return ms >= 1000 ? `Thinking… ${thinking_duration(ms)}` : 'Thinking…';
}

export interface ContextUsage {
  tokens: number;
  turn: number;
  maxTurns: number | null;
  compactions: number;
}

/** How full a step's context is, from its messages in event order. */
export function context_usage(messages: Iterable<ProgressMessage>): ContextUsage | null {
  let maxTurns: number | null = null;
  let compactions = 0;
  let last: { tokens: number; turn: number } | null = null;
  for (const m of messages) {
    if (m.type === 'started') {
      maxTurns = m.maxTurns;
      compactions = 0;
    } else if (m.type === 'compacted') compactions++;
    else if (m.type === 'usage') last = { tokens: m.inputTokens, turn: m.turn };
  }
  return last && { ...last, maxTurns, compactions };
}
