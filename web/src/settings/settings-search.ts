import { provide_settings_search, SETTINGS_PLACES, type SettingsHit } from './pages';
import {
  card_anchor,
  card_of_panel,
  card_of_section,
  field_anchor,
  PAGES_WITH_DETAILS,
  old_name_target,
  PANEL_KEYWORDS,
  panel_anchor,
  SETTINGS_FIELDS,
  SETTINGS_SECTIONS,
  type CardDef,
} from './settings-model';

// The search over every page, card, old name, panel keyword and field, and the links texts make to settings places.

interface Entry {
  text: string;
  label: string;
  page: { id: string; label: string };
  card: CardDef | null;
  anchor: string | null;
  isPage: boolean;
  find?: string;
}

const SEARCHED = PAGES_WITH_DETAILS.filter((p) => p.id !== 'developer');

function build_index(): Entry[] {
  const entries: Entry[] = [];
  for (const page of SEARCHED) {
    entries.push({ text: `${page.label} ${page.lede}`, label: page.label, page, card: null, anchor: null, isPage: true });
    for (const c of page.cards) {
      const text = [c.title, c.explanation, ...c.keywords].join(' ');
      entries.push({ text, label: c.title, page, card: c, anchor: card_anchor(c.id), isPage: false });
    }
  }
  for (const place of SETTINGS_PLACES) {
    const old = old_name_target(place.name);
    if (!old || old.page.id === 'developer') continue;
    entries.push({ text: `${place.label} ${place.name}`, label: place.label, page: old.page, card: old.card, anchor: old.anchor, isPage: false });
  }
  for (const [panel, keywords] of Object.entries(PANEL_KEYWORDS)) {
    const holder = card_of_panel(panel);
    if (!holder || holder.page.id === 'developer') continue;
    for (const k of keywords) {
      entries.push({ text: k, label: k, page: holder.page, card: holder.card, anchor: panel_anchor(panel), isPage: false, find: k });
    }
  }
  for (const f of SETTINGS_FIELDS) {
    const holder = card_of_section(f.section);
    if (!holder || holder.page.id === 'developer') continue;
    const section = SETTINGS_SECTIONS.find((s) => s.id === f.section)!;
    entries.push({
      text: `${f.label} ${f.help} ${section.title}`,
      label: f.label,
      page: holder.page,
      card: holder.card,
      anchor: field_anchor(f.key),
      isPage: false,
    });
  }
  return entries.map((e) => ({ ...e, text: e.text.toLowerCase() }));
}

let index: Entry[] | null = null;

const contains_all = (text: string, words: readonly string[]) => words.every((w) => text.includes(w));

/** Hits whose texts hold every word of the query: labels that match first, then pages, then the rest. */
export function settings_search(query: string, limit = 12): SettingsHit[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  index ??= build_index();
  const ranked = index
    .map((e, i) => ({ e, i, rank: contains_all(e.label.toLowerCase(), words) ? 0 : e.isPage ? 1 : 2 }))
    .filter(({ e }) => contains_all(e.text, words))
    .sort((a, b) => a.rank - b.rank || a.i - b.i);
  const seen = new Set<string>();
  const hits: SettingsHit[] = [];
  for (const { e } of ranked) {
    const key = `${e.page.id}\u0000${e.label}`;
    if (seen.has(key)) continue;
    seen.add(key);
    const where =
      e.card && e.card.title !== e.label ? `Settings › ${e.page.label} › ${e.card.title}` : `Settings › ${e.page.label}`;
    hits.push({ label: e.label, page: e.page.id, where, anchor: e.anchor, ...(e.find ? { find: e.find } : {}) });
    if (hits.length >= limit) break;
  }
  return hits;
}

/** Hands this search to the palette, whose settings hits come through the pages table. */
export const install_settings_search = () => provide_settings_search(settings_search);

// Places a text may name after "Settings › ".

interface Place {
  name: string;
  href: string;
}

const EXTRA_PLACES: readonly [string, string, string][] = [
  ['Claude', 'models', 'claude'],
  ['Model endpoints', 'models', 'endpoints'],
  ['ChatGPT', 'models', 'chatgpt'],
  ['Accounts', 'models', 'accounts'],
  ['Presets & routing', 'models', 'preset'],
  ['Roles & presets', 'models', 'preset'],
  ['Git & repos', 'connections', 'git'],
  ['Limits', 'approvals', 'limits'],
  ['Phone', 'phone', 'phone'],
  ['Channels', 'phone', 'channels'],
  ['Ads', 'approvals', 'ads'],
  ['System & images', 'advanced', 'system'],
];

const card_href = (page: string, cardId: string) => `#/settings/${page}?setting=${card_anchor(cardId)}`;

function build_places(): Place[] {
  const places: Place[] = [];
  for (const page of SEARCHED) {
    places.push({ name: page.label, href: `#/settings/${page.id}` });
    for (const c of page.cards) places.push({ name: `${page.label} › ${c.title}`, href: card_href(page.id, c.id) });
  }
  for (const [name, page, c] of EXTRA_PLACES) places.push({ name, href: card_href(page, c) });
  return places.sort((a, b) => b.name.length - a.name.length);
}

let places: Place[] | null = null;
const LEAD = 'Settings › ';
const WORD_GOES_ON = /^[\p{L}\p{N}_&]/u;

/** The settings places a text names after "Settings › ", once each by link, in order of appearance. */
export function settings_links(text: string): { place: string; href: string }[] {
  places ??= build_places();
  const found: { place: string; href: string }[] = [];
  const hrefs = new Set<string>();
  for (let at = text.indexOf(LEAD); at >= 0; at = text.indexOf(LEAD, at + LEAD.length)) {
    const rest = text.slice(at + LEAD.length);
    const place = places.find((p) => rest.startsWith(p.name) && !WORD_GOES_ON.test(rest.slice(p.name.length)));
    if (!place || hrefs.has(place.href)) continue;
    hrefs.add(place.href);
    found.push({ place: place.name, href: place.href });
  }
  return found;
}
