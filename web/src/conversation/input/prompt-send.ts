// What Enter does with the prompt box's text: a note, a sandbox command, a slash command or a prompt.

import { task_session_id, type Task } from '../../api/records/task';
import type { CommandResult } from './run-command';
import { run_slash_command, type CommandContext } from './run-command';
import type { TaskMode } from '../../model/records';
import type { VantrelStore } from '../../store/store';
import { background_prompt, classify_input } from './classify';
import { saved_note_text } from './command-texts';
import { parse_slash_command } from './parse-command';
import type { CommandResult as ShellReply } from '../../api/records/task-tools';

export const SHELL_WARNING =
  "Commands run in the task's sandbox as the agent's user, with the sandbox's network rules. Each one is recorded in the audit log. What you change here is not part of the task's diff: ask the agent in a follow-up to keep a change.";

export type SendOutcome =
  | { kind: 'keep'; note?: string; error?: string }
  | { kind: 'cleared'; note?: string }
  | { kind: 'command'; result: CommandResult; cleared: boolean }
  | { kind: 'shell'; reply: ShellReply }
  | { kind: 'created'; task: Task };

export interface SendContext {
  store: VantrelStore;
  session: Task | null;
  repo: string | null;
  mode: TaskMode;
  /** the first sandbox command of a prompt box only warns */
  shellArmed: boolean;
  exporter?: CommandContext['exporter'];
}

function known_repo(store: VantrelStore, repo: string | null): string | null {
  return repo && store.getState().repos.includes(repo) ? repo : null;
}

export async function send_prompt(raw: string, ctx: SendContext, background = false): Promise<SendOutcome> {
  const text = raw.trim();
  if (text === '') return { kind: 'keep' };
  const { store, session } = ctx;
  const input = classify_input(text);

  if (!background && input.kind === 'note') {
    if (input.text === '') return { kind: 'keep', note: 'Type the note after #' };
    const repo = known_repo(store, ctx.repo);
    await store.api.addKnowledge(repo ? { text: input.text, repo } : { text: input.text });
    return { kind: 'cleared', note: saved_note_text(repo) };
  }
  if (!background && input.kind === 'shell') {
    if (input.command === '') return { kind: 'keep', note: 'Type the command after !' };
    if (!session) return { kind: 'keep', note: 'Open a session first: ! runs a command in its sandbox' };
    if (!ctx.shellArmed) return { kind: 'keep', note: `${SHELL_WARNING} Send it again to run it.` };
    return { kind: 'shell', reply: await store.api.runTerminalCommand(session.id, { command: input.command, acknowledged: true }) };
  }

  let prompt = text;
  let bg = background;
  const bgPrompt = background ? null : background_prompt(text);
  if (bgPrompt !== null) {
    if (bgPrompt === '') return { kind: 'keep', note: 'Type the prompt after /bg, or press Ctrl+B with it typed' };
    prompt = bgPrompt;
    bg = true;
  } else if (!background && input.kind === 'slash') {
    const parsed = parse_slash_command(input.name, input.args);
    // Without a session, the commands that need one answer so themselves.
    if (parsed) {
      const result = await run_slash_command(parsed, { store, session, repo: ctx.repo, mode: ctx.mode, exporter: ctx.exporter });
      return { kind: 'command', result, cleared: true };
    }
  }

  if (session && !bg) {
    const bypass = store.getState().bypassBySession[task_session_id(session)] === true;
    const task = await store.continueSession(task_session_id(session), { prompt, mode: bypass ? 'auto_edit' : ctx.mode });
    return { kind: 'created', task };
  }
  const repo = bg && session ? session.repo : (known_repo(store, ctx.repo) ?? '');
  const task = await store.createTask({ prompt, repo, mode: ctx.mode });
  if (bg) return { kind: 'cleared', note: `${task.id} runs in the background in ${task.repo || repo || 'no project'}; /tasks lists it` };
  return { kind: 'created', task };
}
