// Runs a parsed slash command against the store and says what to show for it.

import { TERMINAL_TASK_STATES, task_session_id, type Task } from '../../api/records/task';
import type { TaskSession } from '../../api/records/session';
import type { TaskMode } from '../../model/records';
import { parse_diff } from '../../model/text/diff';
import { safe_relative_path } from '../../model/text/safe-path';
import { session_transcript } from '../../model/transcript';
import type { ApiMethods } from '../../store/client';
import type { VantrelStore } from '../../store/store';
import {
  BYPASS_ON_HINT,
  NEED_SESSION,
  bypass_state,
  changes_lines,
  context_lines,
  context_title,
  cost_lines,
  goal_line,
  goal_prompt,
  hooks_lines,
  loop_line,
  loop_list,
  mcp_lines,
  permissions_lines,
  push_lines,
  subagents_lines,
} from './command-texts';
import type { ParsedCommand } from './parse-command';

export type CommandResult =
  | { kind: 'clear' }
  | { kind: 'note'; text: string }
  | { kind: 'panel'; title: string; lines: string[] }
  | { kind: 'sessions'; sessions: TaskSession[] }
  | { kind: 'rewind' }
  | { kind: 'open'; taskId: string };

/** What the commands call; the store gives all of it. */
export type CommandStore = Pick<VantrelStore, 'getState' | 'createTask' | 'setSessionGoal' | 'addSessionLoop' | 'setSessionBypass'> & {
  api: Pick<
    ApiMethods,
    | 'claudeSetup'
    | 'listMcpServers'
    | 'listSessions'
    | 'compactSession'
    | 'sessionContext'
    | 'sessionCost'
    | 'getSession'
    | 'getTask'
    | 'listTaskEvents'
    | 'setSessionModel'
    | 'setSessionPreset'
    | 'recapSession'
    | 'taskLiveDiff'
    | 'requestPush'
    | 'addSessionDir'
    | 'setSessionRepo'
    | 'setSessionFast'
    | 'askSideQuestion'
    | 'stopSessionLoops'
    | 'sessionLoops'
    | 'stopSessionGoal'
    | 'sessionGoal'
  >;
};

/** How the page hands a text to the user; the clipboard is missing on some pages. */
export interface ExportTarget {
  copy: ((text: string) => Promise<void>) | null;
  download: (name: string, text: string) => void;
}

export interface CommandContext {
  store: CommandStore;
  /** the open session's newest task */
  session: Task | null;
  repo: string | null;
  mode: TaskMode;
  exporter?: ExportTarget;
}

const SESSIONS_OFFERED = 12;
const MIN_LOOP_SECONDS = 60;
const MAX_LOOP_SECONDS = 604_800;
const CLEARS = new Set(['default', 'none', 'auto']);

const note = (text: string): CommandResult => ({ kind: 'note', text });
const panel = (title: string, lines: string[]): CommandResult => ({ kind: 'panel', title, lines });
const lines_of = (text: string) => text.split('\n');

export function normalise_preset(text: string): string | null {
  const p = text.toLowerCase().replace(/[\s-]+/g, '_');
  if (p === 'default' || p === 'none' || p === 'off') return null;
  if (p === 'local' || p === 'local_only') return 'offline';
  if (p === 'claude') return 'claude_only';
  return p;
}

/** A file name without folders or tricks: what "/export" may write. */
export function plain_file_name(name: string): boolean {
  return safe_relative_path(name) === name && !name.includes('/') && !name.startsWith('.');
}

export function browser_export_target(): ExportTarget {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  return {
    copy: clipboard ? (text) => clipboard.writeText(text) : null,
    download: (name, text) => {
      const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 0);
    },
  };
}

const held = (store: CommandStore, taskId: string | null | undefined) =>
  Boolean(taskId && store.getState().tasks.some((t) => t.id === taskId));

function can_rewind(task: Task): boolean {
  return (
    TERMINAL_TASK_STATES.includes(task.state) ||
    task.state === 'awaiting_approval' ||
    (task.state === 'shipping' && task.pullRequest !== null)
  );
}

async function run_goal(cmd: Extract<ParsedCommand, { name: 'goal' }>, ctx: CommandContext): Promise<CommandResult> {
  const { store, session } = ctx;
  const id = session ? task_session_id(session) : null;
  if (cmd.stop) return note(goal_line(id ? (await store.api.stopSessionGoal(id)).goal : null));
  if (cmd.condition === null && cmd.check === null) return note(goal_line(id ? (await store.api.sessionGoal(id)).goal : null));
  const body = {
    ...(cmd.condition === null ? {} : { condition: cmd.condition }),
    ...(cmd.check === null ? {} : { check: cmd.check }),
  };
  if (!id) {
    const task = await store.createTask({
      prompt: goal_prompt(cmd.condition, cmd.check),
      checks: cmd.check === null ? [] : [cmd.check],
      repo: ctx.repo ?? '',
      mode: ctx.mode,
    });
    await store.setSessionGoal(task_session_id(task), { ...body, start: false });
    return { kind: 'open', taskId: task.id };
  }
  const reply = (await store.setSessionGoal(id, body)) as { goal: Parameters<typeof goal_line>[0]; taskId?: string | null };
  return held(store, reply.taskId) ? { kind: 'open', taskId: reply.taskId! } : note(goal_line(reply.goal));
}

async function run_loop(cmd: Extract<ParsedCommand, { name: 'loop' }>, store: CommandStore, id: string): Promise<CommandResult> {
  if (cmd.action === 'stop') {
    const { loops } = await store.api.stopSessionLoops(id);
    return note(loops.length === 0 ? 'No loop to stop' : `Stopped ${loops.length} loop${loops.length === 1 ? '' : 's'}`);
  }
  if (cmd.action === 'list') return panel('Loops', loop_list((await store.api.sessionLoops(id)).loops));
  const reply = (await store.addSessionLoop(id, { prompt: cmd.prompt, everySeconds: cmd.everySeconds })) as {
    loop: Parameters<typeof loop_line>[0];
    taskId: string | null;
  };
  return held(store, reply.taskId) ? { kind: 'open', taskId: reply.taskId! } : note(`Looping: ${loop_line(reply.loop)}`);
}

/** A loop the contract would refuse, said plainly before anything is sent. */
export function loop_refusal(cmd: ParsedCommand): string | null {
  if (cmd.name !== 'loop' || cmd.action !== 'add') return null;
  if (cmd.prompt === '') return 'Name what to run: /loop 5m <prompt>';
  if (cmd.everySeconds < MIN_LOOP_SECONDS) return 'The shortest /loop interval is one minute';
  if (cmd.everySeconds > MAX_LOOP_SECONDS) return 'The longest /loop interval is one week';
  return null;
}

export async function run_slash_command(cmd: ParsedCommand, ctx: CommandContext): Promise<CommandResult> {
  const { store, session } = ctx;
  if (cmd.name === 'clear') return { kind: 'clear' };
  if (cmd.name === 'resume') {
    const { sessions } = await store.api.listSessions();
    return { kind: 'sessions', sessions: sessions.slice(0, SESSIONS_OFFERED) };
  }
  if (cmd.name === 'goal') return run_goal(cmd, ctx);
  const refusal = loop_refusal(cmd);
  if (refusal) return note(refusal);

  const repo = session?.repo || ctx.repo;
  if (cmd.name === 'permissions' || cmd.name === 'hooks' || cmd.name === 'subagents' || cmd.name === 'mcp') {
    if (!repo) return note(NEED_SESSION);
    if (cmd.name === 'mcp') return panel('MCP servers', mcp_lines(repo, (await store.api.listMcpServers(repo)).servers));
    // The reply names its repo; an empty name is the one asked for.
    const reply = await store.api.claudeSetup(repo);
    const setup = { ...reply, repo: reply.repo || repo };
    if (cmd.name === 'permissions') return panel('Permissions', permissions_lines(setup));
    if (cmd.name === 'hooks') return panel('Hooks', hooks_lines(setup));
    return panel('Subagents', subagents_lines(setup));
  }

  if (!session) return note(NEED_SESSION);
  const id = task_session_id(session);
  switch (cmd.name) {
    case 'export': {
      if (cmd.file !== null && !plain_file_name(cmd.file)) {
        return note('Name a plain file to export to, like notes.txt: no folders');
      }
      const text = await session_transcript(store.api, id);
      const target = ctx.exporter ?? browser_export_target();
      if (cmd.file === null && target.copy) {
        try {
          await target.copy(text);
          return note('Copied the conversation to the clipboard');
        } catch {
          // A refused clipboard falls back to a download, so nothing is lost.
        }
      }
      const name = cmd.file ?? `vantrel-${id}.txt`;
      target.download(name, text);
      return note(`Exported the conversation as ${name}`);
    }
    case 'rewind':
      return can_rewind(session) ? { kind: 'rewind' } : note('Stop the agent first: a session rewinds between turns');
    case 'compact': {
      const edit = await store.api.compactSession(id, cmd.focus === null ? {} : { focus: cmd.focus });
      return panel(
        `Compacted through turn ${edit.throughTurn}; the next turn starts from this summary`,
        edit.summary ? lines_of(edit.summary) : [],
      );
    }
    case 'context': {
      const report = await store.api.sessionContext(id);
      return panel(context_title(report), context_lines(report));
    }
    case 'cost':
      return panel('Cost', cost_lines(await store.api.sessionCost(id)));
    case 'model': {
      if (cmd.model === null) {
        const { session: s } = await store.api.getSession(id);
        return note(`Model: ${s.model ?? "routing's choice"}. /model <ref> switches it (claude:haiku, endpoint:model…); /model default goes back`);
      }
      const model = CLEARS.has(cmd.model.toLowerCase()) ? null : cmd.model;
      const s = await store.api.setSessionModel(id, model);
      return note(`The next turns code with ${s.model ?? "routing's choice"}`);
    }
    case 'preset': {
      const s = cmd.preset === null ? (await store.api.getSession(id)).session : await store.api.setSessionPreset(id, normalise_preset(cmd.preset));
      return note(s.preset ? `Preset for the next turns: ${s.preset}` : 'Preset: the one in use (no override)');
    }
    case 'recap': {
      const { recap } = await store.api.recapSession(id, {});
      return note(recap ?? 'Nothing happened in this session meanwhile.');
    }
    case 'diff': {
      const d = await store.api.taskLiveDiff(session.id);
      return panel('Changes', changes_lines(d.error ? [] : parse_diff(d.diff), d.live, d.error));
    }
    case 'push':
      return note(push_lines(await store.api.requestPush(session.id, cmd.branch === null ? {} : { branch: cmd.branch })).join('\n'));
    case 'add-dir': {
      if (cmd.dir === null) {
        const { session: s } = await store.api.getSession(id);
        return note(
          `Repos this session's coders also work in: ${s.dirs.length ? s.dirs.join(', ') : 'none'}. /add-dir <repo or path> adds one.`,
        );
      }
      const s = await store.api.addSessionDir(id, cmd.dir);
      return note(
        `Coders in this session can now work in ${s.dirs.at(-1) ?? cmd.dir} too; its changes get their own checks, review and approval. Added: ${s.dirs.join(', ')}.`,
      );
    }
    case 'cd': {
      if (cmd.repo === null) {
        const { session: s } = await store.api.getSession(id);
        return note(`This session works in ${s.repo}. /cd <repo or path> moves it to another configured repo.`);
      }
      const s = await store.api.setSessionRepo(id, cmd.repo);
      return note(`This session now works in ${s.repo}; the conversation goes on, and the next turn starts from that repo's own work.`);
    }
    case 'bypass': {
      if (cmd.value === 'on') return note(BYPASS_ON_HINT);
      if (cmd.value === 'off') {
        await store.setSessionBypass(id, false);
        return note(bypass_state(false, false));
      }
      const { session: s } = await store.api.getSession(id);
      return note(bypass_state(s.bypass, s.bypassWeb));
    }
    case 'fast': {
      const { session: s } = await store.api.getSession(id);
      const next = await store.api.setSessionFast(id, cmd.value === 'toggle' ? !s.fast : cmd.value);
      return note(
        next.fast
          ? "Fast mode ON: a Claude coder runs in fast mode; a local coder uses its role's `fast` model"
          : 'Fast mode OFF',
      );
    }
    case 'btw': {
      if (cmd.question === null) {
        return note("/btw <question> asks about the session's work without steering the agent; the answer stays out of the conversation.");
      }
      const { answer } = await store.api.askSideQuestion(id, { question: cmd.question });
      return panel(`Side question: ${cmd.question}`, lines_of(answer));
    }
    case 'loop':
      return run_loop(cmd, store, id);
  }
}
