import { build_thread } from './build-thread';
import { clip } from './format';
import type { SupervisorEvent, Task, TaskDetail } from './records';
import type { ThreadBlock } from './thread-block';
import { args_summary, tool_name } from './tool-calls';

/** The plain-text line of a block, or null for kinds a transcript leaves out. */
export function transcript_line(b: ThreadBlock): string | null {
  switch (b.kind) {
    case 'assistant':
      return `⏺ ${b.text.trim()}`;
    case 'tool': {
      const head = `⏺ ${tool_name(b.call.name)}(${args_summary(b.call.args)})`;
      if (!b.result) return head;
      const first = b.result.preview.split('\n').find((l) => l.trim() !== '') ?? '';
      return `${head}\n  ⎿ ${b.result.ok ? '' : 'Error: '}${clip(first, 200)}`;
    }
    case 'question':
      return `⏺ Question: ${b.text}`;
    case 'blocked':
      return `⊘ Blocked: ${b.host}${b.allowed ? ' (allowed afterwards)' : ''}`;
    case 'steer':
      return `> ${b.text}`;
    case 'note':
      return `  ${b.text}`;
    case 'review':
      return `⏺ Review (${b.message.verdict}): ${b.message.summary}`;
    case 'subagent':
      return `⏺ Subagent ${b.outcome.ok ? 'finished' : 'failed'}: ${b.outcome.summary}`;
    case 'finished':
      return b.message.status === 'completed' ? null : `(stopped: ${b.message.status})`;
    default:
      return null;
  }
}

export interface TranscriptSource {
  getSession(id: string): Promise<{ session: { id: string; title: string; repo: string }; turns: Task[] }>;
  getTask(id: string): Promise<TaskDetail>;
  listTaskEvents(id: string, query: { since?: number; limit?: number }): Promise<{ events: SupervisorEvent[] }>;
}

/** A session as Markdown-flavoured plain text, for export. */
export async function session_transcript(api: TranscriptSource, sessionId: string): Promise<string> {
  const { session, turns } = await api.getSession(sessionId);
  const lines = [`# ${session.title} (${session.repo}, session ${session.id})`];
  const loaded = await Promise.all(
    turns.map(async (turn) => {
      const [detail, { events }] = await Promise.all([api.getTask(turn.id), api.listTaskEvents(turn.id, { limit: 1000 })]);
      return { turn, detail, events };
    }),
  );
  for (const { turn, detail, events } of loaded) {
    lines.push('', `## Turn ${turn.turn ?? 1}`, '', `> ${turn.prompt.trim()}`);
    for (const block of build_thread({ task: detail.task, detail, events })) {
      const line = transcript_line(block);
      if (line !== null) lines.push('', line);
    }
  }
  return `${lines.join('\n')}\n`;
}
