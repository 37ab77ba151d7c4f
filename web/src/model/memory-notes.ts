// Memory books, their sections and search, proposal cards of notes and how-tos,
// and the import summary.

export interface MemoryNote {
  id: string;
  kind?: 'fact' | 'preference' | 'project' | 'howto' | undefined;
  chatId?: string | null | undefined;
  messageId?: string | null | undefined;
  about?: 'project' | 'user' | undefined;
  project?: string | null | undefined;
  text: string;
  state: 'proposed' | 'active' | 'rejected';
  source: 'user' | 'agent' | 'auto' | 'chat';
  createdAt: string;
}

export interface Book<N extends MemoryNote = MemoryNote> {
  project: string | null;
  entries: readonly N[];
  usedChars: number;
  capChars: number;
}

export interface MemorySection<N extends MemoryNote = MemoryNote> {
  id: 'about' | 'likes' | 'project';
  title: string;
  entries: N[];
}

export function memory_sections<N extends MemoryNote>(books: readonly Book<N>[]): MemorySection<N>[] {
  const sections: MemorySection<N>[] = [];
  const own = books.find((b) => b.project == null);
  if (own) {
    const active = own.entries.filter((e) => e.state === 'active');
    sections.push({ id: 'about', title: 'About you', entries: active.filter((e) => e.kind !== 'preference') });
    sections.push({ id: 'likes', title: 'How you like things', entries: active.filter((e) => e.kind === 'preference') });
  }
  for (const b of books) {
    if (b.project == null) continue;
    const active = b.entries.filter((e) => e.state === 'active');
    if (active.length > 0) sections.push({ id: 'project', title: b.project, entries: active });
  }
  return sections;
}

export const book_title = (book: Pick<Book, 'project'>) => book.project ?? 'About you (every project)';

export function book_fill(book: Pick<Book, 'usedChars' | 'capChars'>): string {
  const n = (v: number) => v.toLocaleString('en-US');
  return `${n(book.usedChars)} of ${n(book.capChars)} characters`;
}

/** Every word of the query must appear in the text, in any order. */
export function memory_matches(text: string, query: string): boolean {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const lower = text.toLowerCase();
  return words.every((w) => lower.includes(w));
}

export function search_notes<N extends { text: string }>(notes: readonly N[], query: string): N[] {
  return notes.filter((n) => memory_matches(n.text, query));
}

export interface Segment {
  text: string;
  match: boolean;
}

/** "[" and "]" mark the matched parts of a text. */
export function highlight_segments(text: string): Segment[] {
  const out: Segment[] = [];
  const re = /\[([^\]]*)\]/g;
  let last = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    out.push({ text: text.slice(last, m.index), match: false }, { text: m[1] ?? '', match: true });
    last = m.index + m[0].length;
  }
  out.push({ text: text.slice(last), match: false });
  return out.filter((s) => s.text !== '');
}

export interface NoteMark {
  text: string;
  date: string;
  chat: { chatId: string; messageId: string | null } | null;
}

export function note_mark(note: Pick<MemoryNote, 'source' | 'createdAt' | 'chatId' | 'messageId'>): NoteMark {
  return {
    text: note.source === 'user' ? 'Written by you' : 'Saved by Vantrel',
    date: new Date(note.createdAt).toLocaleDateString(),
    chat: note.chatId ? { chatId: note.chatId, messageId: note.messageId ?? null } : null,
  };
}

export type ProposalState = 'waiting' | 'declined' | 'undone' | 'kept';
export type ProposalButton = 'view' | 'save' | 'dismiss' | 'undo';

export interface ProposalInput {
  kind: 'note' | 'howto';
  state: ProposalState;
  action: 'updated' | 'new';
  text: string;
  previous?: string | null | undefined;
  dropped?: { text: string } | null | undefined;
  howto?: { why?: 'full' | null | undefined; replaceName?: string | null | undefined } | null | undefined;
}

export interface ProposalCard {
  lead: string;
  text: string;
  buttons: ProposalButton[];
  muted: boolean;
  /** A second line: the note dropped to make room, or the how-to a full shelf replaces. */
  note: string | null;
}

export function proposal_card(p: ProposalInput): ProposalCard {
  const updated = p.action === 'updated';
  const before = updated && p.previous ? p.previous : p.text;
  const full = p.howto?.why === 'full' && p.howto.replaceName ? p.howto.replaceName : null;
  const card = (lead: string, text: string, buttons: ProposalButton[], muted: boolean, note: string | null = null) => ({
    lead,
    text,
    buttons,
    muted,
    note,
  });
  if (p.kind === 'howto') {
    switch (p.state) {
      case 'waiting':
        return card('Keep this how-to?', p.text, ['view', 'save', 'dismiss'], false, full && `Your shelf is full: Keep replaces "${full}"`);
      case 'declined':
        return card('Not kept:', p.text, [], true);
      case 'undone':
        return card(updated ? 'Put back how-to:' : 'Removed how-to:', before, [], true);
      case 'kept':
        return card(updated ? 'Updated how-to:' : 'Learned how to:', p.text, ['view', 'undo'], false, full && `Replaced "${full}"`);
    }
  }
  switch (p.state) {
    case 'waiting':
      return card('Remember this?', p.text, ['save', 'dismiss'], false);
    case 'declined':
      return card('Not saved:', p.text, [], true);
    case 'undone':
      return updated ? card('Put back:', before, [], true) : card('Forgotten:', p.text, [], true);
    case 'kept':
      return card(updated ? 'Updated:' : 'Remembered:', p.text, ['undo'], false, p.dropped ? `Dropped to make room: ${p.dropped.text}` : null);
  }
}

export function button_label(button: ProposalButton, kind: ProposalInput['kind']): string {
  switch (button) {
    case 'view':
      return 'View';
    case 'undo':
      return 'Undo';
    case 'save':
      return kind === 'howto' ? 'Keep' : 'Save';
    case 'dismiss':
      return kind === 'howto' ? "Don't keep" : "Don't save";
  }
}

export interface HowtoUse {
  used: number;
  lastUsed?: string | null | undefined;
  savedBy: string;
  stale: boolean;
}

export function howto_usage(h: Pick<HowtoUse, 'used' | 'lastUsed'>): string {
  const times = h.used === 0 ? 'Not used yet' : h.used === 1 ? 'Used once' : `Used ${h.used} times`;
  return h.lastUsed ? `${times} · last used ${h.lastUsed.slice(0, 10)}` : times;
}

export const howto_mark = (h: Pick<HowtoUse, 'savedBy'>) => (h.savedBy === 'you' ? 'Edited by you' : 'Saved by Vantrel');

export function split_howtos<H extends Pick<HowtoUse, 'stale'>>(howtos: readonly H[]): { active: H[]; stale: H[] } {
  return { active: howtos.filter((h) => !h.stale), stale: howtos.filter((h) => h.stale) };
}

export interface ParsedNote {
  text: string;
  kind?: string | undefined;
}

/** The memory artifact's text: a JSON list of notes; anything else holds none. */
export function parse_memory_notes(text: string): ParsedNote[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const notes: ParsedNote[] = [];
  for (const item of value) {
    if (typeof item === 'string') notes.push({ text: item });
    else if (item && typeof item === 'object' && typeof (item as { text?: unknown }).text === 'string') {
      const { text: t, kind } = item as { text: string; kind?: unknown };
      notes.push(typeof kind === 'string' ? { text: t, kind } : { text: t });
    } else return [];
  }
  return notes;
}

export const memory_chip_text = (n: number) => `Memory · ${n === 1 ? '1 note' : `${n} notes`}`;

/** Workers that carry the same note share one line: "Ana, Bo: the note". */
export function worker_memory_lines(workers: readonly { name: string; memory: readonly string[] }[]): string[] {
  const byNote = new Map<string, string[]>();
  for (const w of workers) {
    for (const note of new Set(w.memory)) {
      const names = byNote.get(note) ?? [];
      names.push(w.name);
      byNote.set(note, names);
    }
  }
  return [...byNote].map(([note, names]) => `${names.join(', ')}: ${note}`);
}

export function import_summary(r: { proposed: number; alreadyKnown: number; skipped: number }): string {
  if (r.proposed === 0 && r.alreadyKnown === 0 && r.skipped === 0) return 'Claude Code has no memory notes for your projects.';
  return (
    `${r.proposed} proposed for your review` +
    (r.alreadyKnown > 0 ? `, ${r.alreadyKnown} already here` : '') +
    (r.skipped > 0 ? `, ${r.skipped} left out (secrets or a full queue)` : '') +
    '.'
  );
}
