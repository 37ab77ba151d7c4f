// Languages the code colouring knows, and how file names and fence words map to them.

export const LANGUAGES = [
  'bash', 'c', 'cpp', 'css', 'dockerfile', 'go', 'ini', 'java', 'javascript',
  'json', 'markdown', 'python', 'rust', 'sql', 'typescript', 'xml', 'yaml',
] as const;
export type Language = (typeof LANGUAGES)[number];

const BY_EXTENSION: Readonly<Record<string, Language>> = Object.fromEntries(
  (
    [
      ['bash', ['sh', 'bash', 'zsh']],
      ['c', ['c', 'h']],
      ['cpp', ['cc', 'cpp', 'hpp']],
      ['css', ['css', 'scss']],
      ['go', ['go']],
      ['ini', ['toml', 'ini', 'cfg']],
      ['java', ['java', 'kt']],
      ['javascript', ['js', 'mjs', 'cjs', 'jsx']],
      ['json', ['json', 'jsonc']],
      ['markdown', ['md']],
      ['python', ['py']],
      ['rust', ['rs']],
      ['sql', ['sql']],
      ['typescript', ['ts', 'mts', 'cts', 'tsx']],
      ['xml', ['html', 'xml', 'svg', 'vue']],
      ['yaml', ['yml', 'yaml']],
    ] as const
  ).flatMap(([lang, exts]) => exts.map((e) => [e, lang])),
);

const ALIASES: Readonly<Record<string, Language>> = {
  shell: 'bash',
  console: 'bash',
  shellsession: 'bash',
  'c++': 'cpp',
  docker: 'dockerfile',
  golang: 'go',
  js: 'javascript',
  ts: 'typescript',
  py: 'python',
  python3: 'python',
  md: 'markdown',
  rs: 'rust',
  yml: 'yaml',
  toml: 'ini',
  html: 'xml',
  svg: 'xml',
};

const REGISTERED = new Set<string>(LANGUAGES);

export function language_for_path(path: string): Language | null {
  const name = path.slice(path.lastIndexOf('/') + 1);
  if (name.toLowerCase().startsWith('dockerfile')) return 'dockerfile';
  const dot = name.lastIndexOf('.');
  if (dot < 0) return null;
  return BY_EXTENSION[name.slice(dot + 1).toLowerCase()] ?? null;
}

/** The language of a fence's info string; `mermaid` and other unregistered words come back by extension only. */
export function language_for_fence(info: string | undefined | null): Language | null {
  const word = (info ?? '').trim().split(/\s+/)[0]?.toLowerCase() ?? '';
  if (word === '') return null;
  if (REGISTERED.has(word)) return word as Language;
  return ALIASES[word] ?? language_for_path(`x.${word}`);
}
