// The slash commands' arguments, read into what each command does.

export type ParsedCommand =
  | { name: 'compact'; focus: string | null }
  | { name: 'model'; model: string | null }
  | { name: 'preset'; preset: string | null }
  | { name: 'cd'; repo: string | null }
  | { name: 'add-dir'; dir: string | null }
  | { name: 'push'; branch: string | null }
  | { name: 'btw'; question: string | null }
  | { name: 'export'; file: string | null }
  | { name: 'fast'; value: boolean | 'toggle' }
  | { name: 'permissions' }
  | { name: 'bypass'; value: 'on' | 'off' | 'ask' }
  | { name: 'goal'; stop: true }
  | { name: 'goal'; stop: false; condition: string | null; check: string | null }
  | { name: 'loop'; action: 'list' }
  | { name: 'loop'; action: 'stop' }
  | { name: 'loop'; action: 'add'; prompt: string; everySeconds: number }
  | {
      name: 'context' | 'rewind' | 'recap' | 'diff' | 'cost' | 'resume' | 'clear' | 'hooks' | 'mcp' | 'subagents';
    };

export const DEFAULT_LOOP_SECONDS = 600;

const UNITS: Readonly<Record<string, number>> = {};
for (const [seconds, words] of [
  [1, ['s', 'sec', 'secs', 'second', 'seconds']],
  [60, ['m', 'min', 'mins', 'minute', 'minutes']],
  [3600, ['h', 'hr', 'hrs', 'hour', 'hours']],
  [86400, ['d', 'day', 'days']],
] as const) {
  for (const w of words) (UNITS as Record<string, number>)[w] = seconds;
}

function interval_seconds(digits: string, unit: string): number | null {
  const per = UNITS[unit.toLowerCase()];
  return per === undefined ? null : Number(digits) * per;
}

/** The largest whole unit of d, h and m that divides the interval, else seconds: 10m, 2h, 90s. */
export function format_interval(seconds: number): string {
  for (const [per, unit] of [
    [86400, 'd'],
    [3600, 'h'],
    [60, 'm'],
  ] as const) {
    if (seconds > 0 && seconds % per === 0) return `${seconds / per}${unit}`;
  }
  return `${seconds}s`;
}

function parse_loop(args: string): ParsedCommand {
  if (args === '') return { name: 'loop', action: 'list' };
  if (/^(stop|off|clear)$/i.test(args)) return { name: 'loop', action: 'stop' };
  const lead = /^(?:every\s+)?(\d+)\s*([a-z]+)(?:\s+([\s\S]*))?$/i.exec(args);
  const leadSeconds = lead ? interval_seconds(lead[1]!, lead[2]!) : null;
  if (lead && leadSeconds !== null) {
    return { name: 'loop', action: 'add', prompt: (lead[3] ?? '').trim(), everySeconds: leadSeconds };
  }
  const tail = /^([\s\S]*?)\s*\bevery\s+(\d+)\s*([a-z]+)$/i.exec(args);
  const tailSeconds = tail ? interval_seconds(tail[2]!, tail[3]!) : null;
  if (tail && tailSeconds !== null) {
    return { name: 'loop', action: 'add', prompt: tail[1]!.trim(), everySeconds: tailSeconds };
  }
  return { name: 'loop', action: 'add', prompt: args, everySeconds: DEFAULT_LOOP_SECONDS };
}

function unquote_double(body: string): string {
  return body.replace(/\\(.)/g, '$1');
}

function parse_goal(args: string): ParsedCommand {
  if (/^(stop|clear)$/i.test(args)) return { name: 'goal', stop: true };
  let rest = args;
  let check: string | null = null;
  const m = /(^|\s)--check(?:=|\s+)("((?:[^"\\]|\\.)*)"|'([^']*)'|(\S+))/.exec(args);
  if (m) {
    const raw = m[3] !== undefined ? unquote_double(m[3]) : (m[4] ?? m[5] ?? '');
    check = raw.trim() === '' ? null : raw.trim();
    rest = args.slice(0, m.index) + m[1] + args.slice(m.index + m[0].length);
  }
  const condition = rest.replace(/\s+/g, ' ').trim();
  return { name: 'goal', stop: false, condition: condition === '' ? null : condition, check };
}

function parse_fast(args: string): boolean | 'toggle' {
  const a = args.toLowerCase();
  if (['on', 'true', 'yes', '1'].includes(a)) return true;
  if (['off', 'false', 'no', '0'].includes(a)) return false;
  return 'toggle';
}

function parse_permissions(args: string): ParsedCommand {
  const [first = '', second] = args.split(/\s+/);
  if (first.toLowerCase() !== 'bypass') return { name: 'permissions' };
  if (second === undefined) return { name: 'bypass', value: 'ask' };
  return { name: 'bypass', value: second.toLowerCase() === 'off' ? 'off' : 'on' };
}

const BARE = new Set(['context', 'rewind', 'recap', 'diff', 'cost', 'resume', 'clear', 'hooks', 'mcp', 'subagents']);

/** The command a name and its arguments ask for; null for a name that is no command. */
export function parse_slash_command(name: string, rawArgs: string): ParsedCommand | null {
  const args = rawArgs.trim();
  const arg = args === '' ? null : args;
  const n = name.toLowerCase();
  switch (n) {
    case 'compact':
      return { name: n, focus: arg };
    case 'model':
      return { name: n, model: arg };
    case 'preset':
      return { name: n, preset: arg };
    case 'cd':
      return { name: n, repo: arg };
    case 'add-dir':
      return { name: n, dir: arg };
    case 'push':
      return { name: n, branch: arg };
    case 'btw':
      return { name: n, question: arg };
    case 'export':
      return { name: n, file: arg };
    case 'fast':
      return { name: n, value: parse_fast(args) };
    case 'permissions':
      return parse_permissions(args);
    case 'goal':
      return parse_goal(args);
    case 'loop':
      return parse_loop(args);
    case 'agents':
      return { name: 'subagents' };
    default:
      return BARE.has(n) ? ({ name: n } as ParsedCommand) : null;
  }
}
