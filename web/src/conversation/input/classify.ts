// What a line typed into the prompt box asks for, and the slash commands it may name.

export type ClassifiedInput =
  | { kind: 'note'; text: string }
  | { kind: 'shell'; command: string }
  | { kind: 'slash'; name: string; args: string }
  | { kind: 'prompt'; text: string };

const SLASH = /^\/([A-Za-z0-9_.:-]+)(?:\s+([\s\S]*))?$/;

export function classify_input(text: string): ClassifiedInput {
  const t = text.trim();
  if (t.startsWith('#')) return { kind: 'note', text: t.slice(1).trim() };
  if (t.startsWith('!')) return { kind: 'shell', command: t.slice(1).trim() };
  const m = SLASH.exec(t);
  if (m) return { kind: 'slash', name: m[1]!, args: (m[2] ?? '').trim() };
  return { kind: 'prompt', text: t };
}

/** The prompt of "/bg", possibly empty; null when the text is not "/bg". */
export function background_prompt(text: string): string | null {
  const m = /^\/bg(?:\s+([\s\S]*))?$/.exec(text.trim());
  return m ? (m[1] ?? '').trim() : null;
}

export interface SlashCommand {
  name: string;
  usage: string;
  description: string;
}

const c = (name: string, usage: string, description: string): SlashCommand => ({ name, usage, description });

export const SLASH_COMMANDS: readonly SlashCommand[] = [
  c('compact', '[focus]', 'Summarize the conversation so far'),
  c('context', '', 'What fills the context window'),
  c('model', '[model]', "The model for this session's next turns"),
  c('preset', '[local|claude|<preset>|default]', "The routing preset for this session's next turns (local only, Claude only…)"),
  c('cd', '<repo|path>', 'Move this session to another repo, keeping the conversation'),
  c('add-dir', '<repo|path>', "Let this session's coders read another repo too"),
  c('fast', '[on|off]', 'Fast mode for the next turns (Claude: fast mode; local: the faster model)'),
  c('rewind', '', 'Go back to a checkpoint, or fork from one'),
  c('goal', '[--check "<command>"] <condition>|stop', 'Keep working until a condition holds (or a command exits 0)'),
  c('loop', '[interval] <prompt>|stop', 'Run a prompt again every interval (5m, 2h, 1d; default 10m)'),
  c('btw', '<question>', 'Ask about the work without steering the agent'),
  c('recap', '', 'One line on what happened in this session'),
  c('diff', '', "The session's changes, live while the agent works"),
  c('push', '[branch]', "Push the repo's branch to its remote (you approve the card first)"),
  c('cost', '', 'Tokens and dollars of this session'),
  c('resume', '', 'Pick an earlier session'),
  c('clear', '', 'Start a new session'),
  c(
    'permissions',
    '[bypass [on|off]]',
    'The permission rules, and where each comes from; `bypass` turns Bypass permissions on or off',
  ),
  c('hooks', '', 'The hooks that run, and where each comes from'),
  c('mcp', '', 'The MCP servers coders get'),
  c('subagents', '', "The repo's subagents (.claude/agents), and how to add one"),
  c('export', '[file]', 'The conversation as text, to a file'),
];

export interface PlaybookInput {
  name: string;
  required: boolean;
}

export interface PlaybookRef {
  name: string;
  description: string;
  inputs: readonly PlaybookInput[];
}

export interface SlashSuggestion extends SlashCommand {
  kind: 'command' | 'playbook';
}

export function playbook_usage(inputs: readonly PlaybookInput[]): string {
  return inputs.map((i) => (i.required ? `${i.name}=…` : `[${i.name}=…]`)).join(' ');
}

/** While the text is "/" and a partial name: the commands, then the playbooks, that begin with it. */
export function slash_suggestions(
  text: string,
  commands: readonly SlashCommand[] = SLASH_COMMANDS,
  playbooks: readonly PlaybookRef[] = [],
): SlashSuggestion[] {
  const m = /^\/([A-Za-z0-9_.:-]*)$/.exec(text.trimStart());
  if (!m) return [];
  const typed = m[1]!;
  const partial = typed.toLowerCase();
  const out: SlashSuggestion[] = commands
    .filter((cmd) => cmd.name.toLowerCase().startsWith(partial))
    .map((cmd) => ({ ...cmd, kind: 'command' as const }));
  for (const p of playbooks) {
    if (p.name.startsWith(typed)) {
      out.push({ kind: 'playbook', name: p.name, usage: playbook_usage(p.inputs), description: p.description });
    }
  }
  return out;
}
