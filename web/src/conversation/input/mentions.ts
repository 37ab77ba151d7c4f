// "@" mentions: a file of the repo or a ticket, offered while the word before the caret starts with "@".

import { clip } from '../../model/text/grapheme';
import { rank_paths } from '../../model/text/fuzzy';

export interface MentionTicket {
  number: number;
  subject: string;
}

export interface MentionSuggestion {
  kind: 'ticket' | 'doc' | 'file';
  insert: string;
  label: string;
  /** matched positions in the label, for highlighting */
  indices: number[];
}

const DOC = /\.(md|mdx|markdown|txt|rst|adoc|pdf|doc|docx|odt|rtf|xls|xlsx|ods|csv|ppt|pptx|odp|htm|html|epub)$/i;

export function mention_at(text: string, cursor: number): { start: number; query: string } | null {
  const m = /(^|\s)@([^\s@]*)$/.exec(text.slice(0, cursor));
  if (!m) return null;
  return { start: m.index + m[1]!.length, query: m[2]! };
}

export function mention_suggestions(
  query: string,
  sources: { tickets: readonly MentionTicket[]; files: readonly string[] },
  n = 8,
): MentionSuggestion[] {
  const hash = query.startsWith('#');
  const q = (hash ? query.slice(1) : query).toLowerCase();
  const matches = (t: MentionTicket) =>
    (/^\d+$/.test(q) && String(t.number).startsWith(q)) ||
    query === '#' ||
    (q.length >= 2 && t.subject.toLowerCase().includes(q));
  const out: MentionSuggestion[] = sources.tickets
    .filter(matches)
    .slice(0, hash ? n : 3)
    .map((t) => ({ kind: 'ticket', insert: `@ticket#${t.number}`, label: `#${t.number} ${clip(t.subject, 60)}`, indices: [] }));
  if (hash) return out;
  const room = n - out.length;
  if (room <= 0) return out;
  for (const r of rank_paths(sources.files, query, room)) {
    out.push({ kind: DOC.test(r.path) ? 'doc' : 'file', insert: `@${r.path}`, label: r.path, indices: r.indices });
  }
  return out;
}

/** Replaces the mention, the rest of its word and one blank after it with the insert and one space. */
export function apply_mention(
  text: string,
  cursor: number,
  suggestion: Pick<MentionSuggestion, 'insert'>,
): { value: string; cursor: number } {
  const at = mention_at(text, cursor);
  if (!at) return { value: text, cursor };
  const after = text.slice(cursor);
  let skip = /^\S*/.exec(after)![0].length;
  if (after[skip] === ' ' || after[skip] === '\t') skip += 1;
  const value = `${text.slice(0, at.start)}${suggestion.insert} ${after.slice(skip)}`;
  return { value, cursor: at.start + suggestion.insert.length + 1 };
}
