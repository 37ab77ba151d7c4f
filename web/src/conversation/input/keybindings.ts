// The user's keybindings from the Supervisor's input settings: parsing, the table they make with the
// built-in bindings, and the keystroke a key event stands for.

export const KEY_CONTEXTS = [
  'Global', 'Chat', 'Autocomplete', 'Settings', 'Confirmation', 'Tabs', 'Help', 'Transcript', 'HistorySearch', 'Task',
  'ThemePicker', 'Attachments', 'Footer', 'MessageSelector', 'DiffDialog', 'DiffPanel', 'ModelPicker', 'EffortSlider',
  'Select', 'Plugin', 'AbovePrompt', 'AbovePromptInput', 'AbovePromptSelect', 'Pane', 'PaneField', 'Agents', 'Scroll',
] as const;
export type KeyContext = (typeof KEY_CONTEXTS)[number];

export interface KeyBinding {
  context: KeyContext;
  /** normalised keystrokes; more than one is a chord */
  keys: string[];
  /** null unbinds */
  action: string | null;
  user: boolean;
}

const b = (context: KeyContext, keys: string, action: string): KeyBinding => ({ context, keys: [keys], action, user: false });

export const BUILT_IN_BINDINGS: readonly KeyBinding[] = [
  b('Chat', 'enter', 'chat:submit'),
  b('Chat', 'ctrl+j', 'chat:newline'),
  b('Chat', 'shift+tab', 'chat:cycleMode'),
  b('Chat', 'meta+p', 'chat:modelPicker'),
  b('Chat', 'meta+o', 'chat:fastMode'),
  b('Chat', 'escape', 'chat:cancel'),
  b('Global', 'ctrl+o', 'app:toggleTranscript'),
];

export const RESERVED_KEYSTROKES: ReadonlySet<string> = new Set(['ctrl+c', 'ctrl+d', 'ctrl+m', 'ctrl+[', 'ctrl+i', 'ctrl+h']);

/** The desktop shell's menu accelerators: the page never sees these keys. */
export const SHELL_MENU_KEYSTROKES: ReadonlySet<string> = new Set(['ctrl+o', 'ctrl+shift+n', 'ctrl+m', 'ctrl+r', 'ctrl+meta+m']);

const MODIFIERS: Readonly<Record<string, 'ctrl' | 'meta' | 'cmd' | 'shift'>> = {
  ctrl: 'ctrl', control: 'ctrl', shift: 'shift', alt: 'meta', opt: 'meta', option: 'meta', meta: 'meta',
  cmd: 'cmd', command: 'cmd', super: 'cmd', win: 'cmd',
};
const ORDER = ['ctrl', 'meta', 'cmd', 'shift'] as const;
const NAMED_KEYS = new Set([
  'enter', 'escape', 'tab', 'backspace', 'delete', 'up', 'down', 'left', 'right', 'pageup', 'pagedown', 'home', 'end', 'space',
]);
const KEY_ALIASES: Readonly<Record<string, string>> = { esc: 'escape', return: 'enter' };

function join(mods: ReadonlySet<string>, key: string): string {
  return [...ORDER.filter((m) => mods.has(m)), key].join('+');
}

/** One keystroke in its normal form ("ctrl+shift+k"), or null. */
export function parse_keystroke(text: string): string | null {
  const lower = text.trim().toLowerCase();
  // A trailing "+" is the plus key itself.
  const parts = lower.endsWith('++') ? [...lower.slice(0, -2).split('+'), '+'] : lower === '+' ? ['+'] : lower.split('+');
  const rawKey = parts.pop();
  if (rawKey === undefined || rawKey === '') return null;
  const mods = new Set<string>();
  for (const word of parts) {
    const mod = MODIFIERS[word];
    if (!mod || mods.has(mod)) return null;
    mods.add(mod);
  }
  const key = KEY_ALIASES[rawKey] ?? rawKey;
  if (!NAMED_KEYS.has(key) && [...key].length !== 1) return null;
  return join(mods, key);
}

/** A binding's keys: one keystroke, or a chord separated by white space. */
export function parse_keys(text: string): string[] | null {
  const strokes = text.trim().split(/\s+/).filter(Boolean);
  if (strokes.length === 0) return null;
  const out: string[] = [];
  for (const s of strokes) {
    const k = parse_keystroke(s);
    if (k === null) return null;
    out.push(k);
  }
  return out;
}

export interface ParsedKeybindings {
  bindings: KeyBinding[];
  problems: string[];
}

export interface ParseOptions {
  /** inside the desktop shell, whose menu takes some keys first */
  shell?: boolean;
}

const is_record = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function parse_keybindings(text: string, options: ParseOptions = {}): ParsedKeybindings {
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch (error) {
    return { bindings: [], problems: [`not JSON: ${error instanceof Error ? error.message : String(error)}`] };
  }
  const list = is_record(doc) ? doc.bindings : undefined;
  if (!Array.isArray(list)) return { bindings: [], problems: ['no "bindings" array'] };
  const bindings: KeyBinding[] = [];
  const problems: string[] = [];
  for (const element of list) {
    const context = is_record(element) ? element.context : undefined;
    if (typeof context !== 'string' || !(KEY_CONTEXTS as readonly string[]).includes(context)) {
      problems.push(`unknown context ${JSON.stringify(context) ?? 'undefined'}`);
      continue;
    }
    const entries = is_record(element) && is_record(element.bindings) ? Object.entries(element.bindings) : [];
    for (const [raw, action] of entries) {
      if (typeof action !== 'string' && action !== null) {
        problems.push(`${raw}: the action must be a string or null`);
        continue;
      }
      const keys = parse_keys(raw);
      if (!keys) {
        problems.push(`${raw}: not a keystroke`);
        continue;
      }
      if (keys.length === 1 && RESERVED_KEYSTROKES.has(keys[0]!)) {
        problems.push(`${raw} is reserved and cannot be rebound`);
        continue;
      }
      if (options.shell && keys.some((k) => SHELL_MENU_KEYSTROKES.has(k))) {
        problems.push(`${raw} is taken by the app menu`);
        continue;
      }
      bindings.push({ context: context as KeyContext, keys, action, user: true });
    }
  }
  return { bindings, problems };
}

export type Resolution =
  | { kind: 'action'; action: string; user: boolean }
  | { kind: 'unbound' }
  | { kind: 'pending' }
  | { kind: 'none' };

const same_keys = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((k, i) => k === b[i]);

export class KeyTable {
  readonly bindings: readonly KeyBinding[];

  constructor(user: readonly KeyBinding[]) {
    const builtIns = BUILT_IN_BINDINGS.filter(
      (bi) => !user.some((u) => u.context === bi.context && same_keys(u.keys, bi.keys)),
    );
    this.bindings = [...user, ...builtIns];
  }

  resolve(contexts: readonly KeyContext[], sequence: readonly string[]): Resolution {
    for (const context of contexts) {
      const here = this.bindings.filter((x) => x.context === context);
      const exact = here.find((x) => same_keys(x.keys, sequence));
      if (exact) return exact.action === null ? { kind: 'unbound' } : { kind: 'action', action: exact.action, user: exact.user };
      const longer = here.some(
        (x) => x.action !== null && x.keys.length > sequence.length && sequence.every((k, i) => x.keys[i] === k),
      );
      if (longer) return { kind: 'pending' };
    }
    return { kind: 'none' };
  }

  /** The keys bound to an action in a context, as text, or null. */
  key_for(context: KeyContext, action: string): string | null {
    const found = this.bindings.find((x) => x.context === context && x.action === action);
    return found ? found.keys.join(' ') : null;
  }
}

const EVENT_KEYS: Readonly<Record<string, string>> = {
  Enter: 'enter', Escape: 'escape', Tab: 'tab', Backspace: 'backspace', Delete: 'delete', ArrowUp: 'up', ArrowDown: 'down',
  ArrowLeft: 'left', ArrowRight: 'right', PageUp: 'pageup', PageDown: 'pagedown', Home: 'home', End: 'end', ' ': 'space',
};

export interface KeyEventLike {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/** The keystroke a key event stands for; null for a bare modifier or a key with no name. */
export function keystroke_of(e: KeyEventLike): string | null {
  const named = EVENT_KEYS[e.key];
  let key: string;
  let shift: boolean;
  if (named) {
    key = named;
    shift = e.shiftKey;
  } else if ([...e.key].length === 1) {
    key = e.key.toLowerCase();
    shift = e.shiftKey && key !== e.key;
  } else {
    return null;
  }
  const mods = new Set<string>();
  if (e.ctrlKey) mods.add('ctrl');
  if (e.altKey) mods.add('meta');
  if (e.metaKey) mods.add('cmd');
  if (shift) mods.add('shift');
  return join(mods, key);
}
