import type { Token, Tokens } from 'marked';
import { lazy_library } from './lazy-library';
import { bound_note, over_bounds } from './markdown-bounds';

// The Markdown library is a chunk of its own, fetched with the first Markdown shown or when the
// page is idle; until it is there, Markdown views draw their text plain.
export const markdown_library = lazy_library(() => import('marked'));

export type LinkTable = Readonly<Record<string, { href: string; title: string }>>;

/** One lexed Markdown text; a streaming view hands it back as `previous` to re-lex only the tail. */
export interface MarkdownDoc {
  tokens: readonly Token[];
  /** how many leading tokens are final */
  stableCount: number;
  text: string;
  streaming: boolean;
  /** the text with line ends normalised */
  source: string;
  /** offset in `source` where the non-final tokens begin */
  stableEnd: number;
  links: LinkTable;
  /** characters lexed to produce this result */
  lexedChars: number;
}

export const MAX_PARSED_CHARS = 262_144;
const MAX_EMPHASIS_MARKERS = 1_000;
const MAX_DEPTH = 24;
const MAX_TRIMS = 4;

interface Lexed {
  tokens: Token[];
  links: Record<string, { href: string; title: string }>;
  /** the text that was lexed, after any streaming preparation */
  lexed: string;
}

// The library's queue of inline items is private in its types, yet it is how a lex is done in two passes.
interface OpenLexer {
  tokens: Token[] & { links: Record<string, { href: string; title: string }> };
  inlineQueue: { src: string; tokens: Token[] }[];
  blockTokens(src: string, tokens: Token[]): Token[];
  inlineTokens(src: string, tokens: Token[]): Token[];
}

const raw_length = (tokens: readonly Token[]) => tokens.reduce((n, t) => n + t.raw.length, 0);

function emphasis_markers(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c === 42 || c === 95) n += 1;
  }
  return n;
}

function too_deep(tokens: readonly unknown[], depth: number): boolean {
  if (depth > MAX_DEPTH) return true;
  for (const t of tokens as Record<string, unknown>[]) {
    for (const key of ['tokens', 'items', 'header', 'rows']) {
      const child = t[key];
      if (!Array.isArray(child)) continue;
      // table rows are arrays of cells; flatten one level so a row does not count as nesting
      const list = key === 'rows' ? child.flat() : child;
      if (list.length > 0 && too_deep(list, depth + 1)) return true;
    }
  }
  return false;
}

/**
 * The block pass reads its text in windows of about this many characters. JavaScriptCore runs several
 * of the library's block rules over the whole rest of the text at each block, so one pass over a long
 * text took time as its square (64 KiB of reply: two seconds in WebKitGTK, 16 ms in Chromium).
 */
export const BLOCK_WINDOW = 512;

/** The arrays of inline tokens that lexing `tokens` queued for the inline pass. */
function inline_arrays(tokens: readonly Token[], into: Set<unknown>): Set<unknown> {
  for (const t of tokens as (Token & Record<string, unknown>)[]) {
    if (Array.isArray(t.tokens)) {
      into.add(t.tokens);
      inline_arrays(t.tokens as Token[], into);
    }
    if (Array.isArray(t.items)) inline_arrays(t.items as Token[], into);
    for (const cell of [...((t.header as Token[] | undefined) ?? []), ...((t.rows as Token[][] | undefined) ?? []).flat()]) {
      const cellTokens = (cell as { tokens?: unknown }).tokens;
      if (Array.isArray(cellTokens)) into.add(cellTokens);
    }
  }
  return into;
}

/**
 * The block tokens of `src`, window by window: in each window the blocks before its last one are final
 * whatever follows (the rule a streaming text keeps to), so the next window starts at that last block.
 */
function block_tokens(lexer: OpenLexer, src: string, out: Token[]): void {
  let at = 0;
  let size = BLOCK_WINDOW;
  while (src.length - at > size) {
    const queued = lexer.inlineQueue.length;
    const window = src.slice(at, at + size);
    const got = lexer.blockTokens(window, []);
    const keep = stable_token_count(got);
    const whole = raw_length(got) === window.length;
    const kept = keep > 0 && whole ? got.slice(0, keep) : [];
    const again = got.slice(kept.length);
    const dropped = inline_arrays(again, new Set());
    lexer.inlineQueue = lexer.inlineQueue.filter((item, i) => i < queued || !dropped.has(item.tokens));
    // a definition is a token only where its label is first seen, and it is seen again in the next window
    for (const t of again) if (t.type === 'def') delete lexer.tokens.links[t.tag];
    // one block longer than the window is read in a longer one; raw text the tokens miss, in one pass
    if (!whole) break;
    if (kept.length === 0) {
      size *= 2;
      continue;
    }
    out.push(...kept);
    at += raw_length(kept);
    size = BLOCK_WINDOW;
  }
  lexer.blockTokens(src.slice(at), out);
}

/** A block the lexer never saw, over one of its bounds: drawn as its text under a one-line note. */
export interface PlainBlock {
  type: 'plain';
  raw: string;
  text: string;
  note: string;
}

type Library = NonNullable<ReturnType<typeof markdown_library.get>>;

/** The library's lexer over text within bounds, seeded with known link definitions; null on failure. */
function library_lex(marked: Library, src: string, links: LinkTable): Lexed | null {
  try {
    const lexer = new marked.Lexer({ gfm: true }) as unknown as OpenLexer;
    Object.assign(lexer.tokens.links, links);
    block_tokens(lexer, src, lexer.tokens);
    for (const item of lexer.inlineQueue) {
      if (emphasis_markers(item.src) > MAX_EMPHASIS_MARKERS) item.tokens.push({ type: 'text', raw: item.src, text: item.src });
      else lexer.inlineTokens(item.src, item.tokens);
    }
    lexer.inlineQueue = [];
    const tokens = [...lexer.tokens];
    if (too_deep(tokens, 1)) return null;
    return { tokens, links: { ...lexer.tokens.links }, lexed: src };
  } catch {
    return null;
  }
}

/**
 * One piece lexed: the blocks over a bound become plain blocks, the text between them goes to the
 * library's lexer, each part with the link definitions of the parts before it; null on failure.
 */
function lex_piece(src: string, links: LinkTable, count: { chars: number }): Lexed | null {
  const marked = markdown_library.get();
  // Markdown views draw plain text until the library is there, so this is a caller's fault.
  if (!marked) throw new Error('The Markdown library is not loaded yet');
  count.chars += src.length;
  const over = over_bounds(src);
  if (over.length === 0) return library_lex(marked, src, links);
  const tokens: Token[] = [];
  let known = links;
  let at = 0;
  for (const block of [...over, null]) {
    const end = block ? block.start : src.length;
    if (end > at) {
      const part = library_lex(marked, src.slice(at, end), known);
      if (!part) return null;
      tokens.push(...part.tokens);
      known = part.links;
    }
    if (block) {
      const text = src.slice(block.start, block.end);
      tokens.push({ type: 'plain', raw: text, text, note: bound_note(block.reason) } satisfies PlainBlock);
      at = block.end;
    }
  }
  return { tokens, links: { ...known }, lexed: src };
}

const last_solid = (tokens: readonly Token[]): Token | undefined => {
  for (let i = tokens.length - 1; i >= 0; i -= 1) if (tokens[i]!.type !== 'space') return tokens[i];
  return undefined;
};

/** Leading tokens that later text can no longer change: all before the last real token and its link definitions. */
export function stable_token_count(tokens: readonly Token[]): number {
  let i = tokens.length - 1;
  while (i >= 0 && tokens[i]!.type === 'space') i -= 1;
  if (i < 0) return 0;
  let stable = i;
  for (i -= 1; i >= 0 && (tokens[i]!.type === 'def' || tokens[i]!.type === 'space'); i -= 1) {
    if (tokens[i]!.type === 'def') stable = i;
  }
  return stable;
}

const BLOCK_MARKER_START = /^ {0,3}(?:`{1,2}|~{1,2}|#{1,6}|=+|[-_*+]{1,2}|\d{1,9}[.)]?|>)\s*$/;
const BARE_TASK_ITEM = /^ {0,3}(?:[-*+]|\d{1,9}[.)])\s+\[(?:[ xX]\]?)?\s*$/;
const PIPE_LINE = /^ {0,3}\|/;
const DELIMITER_ROW = /^[\s:|-]*$/;

/** Drops a last line that would flicker: a closing fence being typed, a bare block marker, a half table. */
export function trim_unfinished_block(text: string, last: Token | undefined): string {
  const cut = text.lastIndexOf('\n');
  const lastLine = text.slice(cut + 1);
  const drop_last = () => text.slice(0, cut + 1);
  if (last?.type === 'code') {
    const fence = /^ {0,3}([`~]){3,}/.exec(last.raw);
    if (!fence) return text;
    const ch = fence[1]!;
    const closing = new RegExp(`^ {0,3}\\${ch}+$`);
    if (cut >= 0 && last.raw.includes('\n') && lastLine !== '' && closing.test(lastLine)) return drop_last();
    return text;
  }
  // a raw HTML block and a block shown as plain text are drawn as they stand
  if (last?.type === 'html' || last?.type === 'plain') return text;
  if (lastLine !== '' && (last?.type === 'table' || BLOCK_MARKER_START.test(lastLine) || BARE_TASK_ITEM.test(lastLine))) {
    return drop_last();
  }
  if (last?.type !== 'paragraph') return text;
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  const line = lines[lines.length - 1];
  if (line === undefined || !PIPE_LINE.test(line)) return text;
  const before = lines[lines.length - 2];
  if (before !== undefined && PIPE_LINE.test(before)) {
    return DELIMITER_ROW.test(line) ? join_kept(lines.slice(0, -2)) : text;
  }
  return join_kept(lines.slice(0, -1));
}

const join_kept = (lines: string[]) => (lines.length === 0 ? '' : `${lines.join('\n')}\n`);

export interface InlineScan {
  /** open emphasis runs, outermost first */
  open: { ch: string; len: number }[];
  /** backticks of an unclosed code span, 0 when none */
  ticks: number;
  /** index of a run at the end that closed nothing, or null */
  dangling: number | null;
}

const is_space = (c: string | undefined) => c !== undefined && /\s/.test(c);
const is_word = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);

/** Which inline markers stay open at the end of the text. */
export function scan_inline_markers(text: string): InlineScan {
  const open: { ch: string; len: number }[] = [];
  let dangling: number | null = null;
  let i = 0;
  while (i < text.length) {
    const c = text[i]!;
    if (c === '\\') {
      i += 2;
      continue;
    }
    if (c !== '`' && c !== '*' && c !== '_' && c !== '~') {
      i += 1;
      continue;
    }
    let len = 1;
    while (text[i + len] === c) len += 1;
    if (c === '`') {
      const close = find_tick_run(text, i + len, len);
      if (close < 0) return { open, ticks: len, dangling: null };
      i = close + len;
      continue;
    }
    if (c === '~' && len < 2) {
      i += len;
      continue;
    }
    const prev = i > 0 ? text[i - 1] : undefined;
    const next = text[i + len];
    let canOpen = next !== undefined && !is_space(next);
    let canClose = prev !== undefined && !is_space(prev);
    if (c === '_') {
      canOpen &&= !is_word(prev);
      canClose &&= !is_word(next);
    }
    let left = len;
    let closed = false;
    if (canClose) {
      while (open.length > 0 && open[open.length - 1]!.ch === c && open[open.length - 1]!.len <= left) {
        left -= open.pop()!.len;
        closed = true;
      }
    }
    if (left > 0 && canOpen) {
      if (left >= 3) open.push({ ch: c, len: left - 1 }, { ch: c, len: 1 });
      else open.push({ ch: c, len: left });
    }
    if (i + len === text.length && !closed) dangling = i;
    i += len;
  }
  return { open, ticks: 0, dangling };
}

function find_tick_run(text: string, from: number, len: number): number {
  let i = text.indexOf('`', from);
  while (i >= 0) {
    let n = 1;
    while (text[i + n] === '`') n += 1;
    if (n === len) return i;
    i = text.indexOf('`', i + n);
  }
  return -1;
}

const REGION_MARKER = /^ {0,3}(?:>[ \t]?|(?:[-*+]|\d{1,9}[.)])[ \t]+(?:\[[ xX]\][ \t]+)?|#{1,6}[ \t]+)/;
const TRAILING_IMAGE = /!\[[^\]]*(?:\](?:\([^)]*)?)?$/;
const TRAILING_LINK = /\[([^\]]*)(?:\](?:\([^)]*)?)?$/;

function inline_region_start(text: string): number {
  const blank = /\n[ \t]*\n/g;
  let start = 0;
  for (let m = blank.exec(text); m; m = blank.exec(text)) start = m.index + m[0].length;
  let lineEnd = text.length;
  while (lineEnd >= start) {
    const lineStart = Math.max(start, text.lastIndexOf('\n', lineEnd - 1) + 1);
    const marker = REGION_MARKER.exec(text.slice(lineStart, lineEnd));
    if (marker) return lineStart + marker[0].length;
    if (lineStart <= start) break;
    lineEnd = lineStart - 1;
  }
  return start;
}

/** Closes the inline markup a streaming text leaves open at its end, so partial text shows as it will look. */
export function close_open_inline(text: string): string {
  const start = inline_region_start(text);
  let region = text.slice(start);
  if (scan_inline_markers(region).ticks === 0) {
    region = region.replace(TRAILING_IMAGE, '');
    region = region.replace(TRAILING_LINK, '$1');
  }
  const scan = scan_inline_markers(region);
  const closers = scan.open
    .slice()
    .reverse()
    .map((r) => r.ch.repeat(r.len))
    .join('');
  if (scan.ticks > 0) {
    // An empty span closed would read as raw ticks: the opening run waits until its text comes.
    const opened = region.match(new RegExp(`\`{${scan.ticks}}\\s*$`));
    if (opened && !/`/.test(region.charAt(opened.index! - 1))) {
      return text.slice(0, start) + region.slice(0, opened.index).trimEnd() + closers;
    }
    return text.slice(0, start) + region + '`'.repeat(scan.ticks) + closers;
  }
  if (scan.dangling !== null) region = region.slice(0, scan.dangling).trimEnd();
  if (closers === '') return text.slice(0, start) + region;
  return text.slice(0, start) + region.trimEnd() + closers;
}

const CLOSED_KINDS = new Set(['code', 'html', 'table', 'plain']);

/** Lexes the unfinished end of a streaming text as it should look for now. */
export function prepare_streaming_tail(text: string, links: LinkTable, count = { chars: 0 }): Lexed | null {
  let current = text;
  let result = lex_piece(current, links, count);
  for (let n = 0; n < MAX_TRIMS && result; n += 1) {
    const trimmed = trim_unfinished_block(current, last_solid(result.tokens));
    if (trimmed === current) break;
    current = trimmed;
    result = lex_piece(current, links, count);
  }
  if (!result) return null;
  const last = last_solid(result.tokens);
  if (!last || CLOSED_KINDS.has(last.type)) return result;
  const closed = close_open_inline(current);
  if (closed === current) return result;
  return lex_piece(closed, links, count) ?? result;
}

const code_token = (text: string): Tokens.Code => ({ type: 'code', raw: text, text, codeBlockStyle: 'indented' });

interface Attempt {
  doc: MarkdownDoc;
  rejected: boolean;
}

function with_definitions(known: LinkTable, tokens: readonly Token[]): LinkTable {
  const defs = tokens.filter((t): t is Tokens.Def => t.type === 'def' && !(t.tag in known));
  if (defs.length === 0) return known;
  const links: Record<string, { href: string; title: string }> = { ...known };
  for (const d of defs) links[d.tag] ??= { href: d.href, title: d.title };
  return links;
}

function attempt(
  text: string,
  source: string,
  streaming: boolean,
  kept: readonly Token[],
  start: number,
  known: LinkTable,
  count: { chars: number },
): Attempt {
  const piece = source.slice(start);
  const base = { text, streaming, source };
  const failed = (from: number, settled: readonly Token[]): Attempt => {
    const rest = piece.slice(from);
    const tokens = [...kept, ...settled, ...(rest === '' ? [] : [code_token(rest)])];
    return { rejected: false, doc: { ...base, lexedChars: count.chars, tokens, stableCount: kept.length, stableEnd: start, links: known } };
  };
  const raw = lex_piece(piece, known, count);
  if (!raw) return failed(0, []);
  let fresh = stable_token_count(raw.tokens);
  if (raw_length(raw.tokens) !== raw.lexed.length) fresh = 0;
  // a link definition not known before, still in the open part, keeps the boundary where it was
  const new_definition = (t: Token) => t.type === 'def' && !(t.tag in known);
  if (fresh > 0 && raw.tokens.slice(fresh).some(new_definition)) fresh = 0;
  const settled = raw.tokens.slice(0, fresh);
  const settledEnd = raw_length(settled);
  let tokens: Token[] = raw.tokens;
  let lexedLinks = raw.links;
  if (streaming) {
    // Only the open end is prepared for showing, and so lexed again: the blocks before it are final.
    const tail = prepare_streaming_tail(piece.slice(settledEnd), with_definitions(known, settled), count);
    if (!tail) return failed(settledEnd, settled);
    tokens = [...settled, ...tail.tokens];
    lexedLinks = tail.links;
  }
  const links = { ...lexedLinks };
  for (const t of tokens.slice(fresh)) if (new_definition(t)) delete links[(t as Tokens.Def).tag];
  const checked = streaming ? links : lexedLinks;
  if (kept.length > 0 && Object.keys(checked).some((label) => !(label in known))) {
    return { rejected: true, doc: null as unknown as MarkdownDoc };
  }
  return {
    rejected: false,
    doc: { ...base, lexedChars: count.chars, tokens: [...kept, ...tokens], stableCount: kept.length + fresh, stableEnd: start + settledEnd, links },
  };
}

/** Lexes Markdown; with the previous result of a growing text, only the part after its final tokens. */
export function lex_markdown(text: string, options: { streaming?: boolean; previous?: MarkdownDoc | null } = {}): MarkdownDoc {
  const streaming = options.streaming ?? false;
  const previous = options.previous ?? null;
  if (previous && previous.text === text && previous.streaming === streaming) return previous;
  // a whole-text replace each step of a long stream costs more than lexing its new part
  const source = text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
  if (source.length > MAX_PARSED_CHARS) {
    return { tokens: [code_token(source)], stableCount: 0, text, streaming, source, stableEnd: 0, links: {}, lexedChars: 0 };
  }
  const count = { chars: 0 };
  if (
    previous &&
    previous.stableCount > 0 &&
    previous.stableEnd <= source.length &&
    // in V8 equality of two slices compares memory at once; startsWith goes a character at a time
    source.slice(0, previous.stableEnd) === previous.source.slice(0, previous.stableEnd)
  ) {
    const kept = previous.tokens.slice(0, previous.stableCount);
    const reused = attempt(text, source, streaming, kept, previous.stableEnd, previous.links, count);
    if (!reused.rejected) return reused.doc;
  }
  return attempt(text, source, streaming, [], 0, {}, count).doc;
}
