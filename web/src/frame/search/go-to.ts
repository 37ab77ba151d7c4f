import type { GoToTable } from '../../conversation/composer/go-to';
import { SETTINGS_PAGES, SETTINGS_PLACES, settings_hit_href, settings_search } from '../../settings/pages';

// The go-to commands: a few actions, the screens, and every settings page and
// place. The palette searches them; the composer's bare "/name" opens one.

export type PaletteAction = 'new-session' | 'shortcuts' | 'pause-all' | 'stop-all';
export type CommandTarget = { hash: string } | { action: PaletteAction };

export interface GoToCommand {
  name: string;
  aliases: readonly string[];
  label: string;
  description: string;
  target: CommandTarget;
}

const cmd = (name: string, aliases: string, label: string, description: string, target: CommandTarget): GoToCommand => ({
  name,
  aliases: aliases ? aliases.split(' ') : [],
  label,
  description,
  target,
});

const ACTIONS: GoToCommand[] = [
  cmd('new', 'new-session', 'New session', 'Start a new task', { action: 'new-session' }),
  cmd('shortcuts', 'keys', 'Keyboard shortcuts', 'Every shortcut', { action: 'shortcuts' }),
  cmd('pause-all', '', 'Pause or resume all agents', 'Running tasks finish their step', { action: 'pause-all' }),
  cmd('stop-all', '', 'Stop all', 'Stop every agent and automation', { action: 'stop-all' }),
];

const screen = (name: string, aliases: string, label: string, description: string, hash: string) => cmd(name, aliases, label, description, { hash });

const SCREENS: GoToCommand[] = [
  screen('agents', 'mission tasks', 'Agents', 'Every agent at once', '#/agents'),
  screen('activity', 'graph queue', 'Activity', "Every task's agent graph, the queue and the model servers", '#/activity'),
  screen('routing-graph', 'role-graph', 'Routing', 'Edit which model each role uses, as a graph', '#/routing'),
  screen('inbox', 'approvals-waiting', 'Inbox', 'What needs you', '#/inbox'),
  screen('review', 'changes', 'Review', 'A session’s changes file by file, with comments', '#/review'),
  screen('code', 'files', 'Code', 'Browse the repos', '#/code'),
  screen('models', 'endpoints', 'Models & usage', 'Endpoints, roles and self-tests', '#/models'),
  screen('usage', 'cost spend', 'Usage', 'Tokens, dollars and Claude windows', '#/usage'),
  screen('automations', 'email-rules', 'Automations', 'Email automations and their runs', '#/automations'),
  screen('builds', 'deploys ship releases', 'Builds & deploys', 'Farm builds, environments and deploys', '#/ship'),
  screen('ads', 'ad-spend campaigns google-ads meta-ads tiktok-ads', 'Ads', 'Spend per platform, caps, changes, Pause all ads', '#/ads'),
  screen('tickets', 'helpdesk support desk', 'Tickets', 'Support tickets and replies to approve', '#/tickets'),
  screen('revenue', 'payments stripe paddle mrr', 'Revenue', 'Revenue, MRR, failed payments and disputes', '#/revenue'),
  screen('content', 'social posts calendar campaigns newsletter', 'Content calendar', 'Scheduled posts and email campaigns by day', '#/content'),
  screen('business', 'dashboard business-home', 'Business', 'Business home: revenue, traffic, ads, posts, approvals, grants, research', '#/business'),
  screen('design', 'designer mockup prototype landing-page slides ad-creative', 'Design', 'Mockups, prototypes, landing pages, slides and ad images on a live canvas', '#/design'),
  screen('autonomy', 'grants requests opportunities ledger budget', 'Autonomous mode', 'Autonomous business mode: requests, grants, opportunities, ledger, profile', '#/autonomy'),
  screen('business-crews', 'crews approval-level full-auto semi-auto', 'Business crews', "Start a business crew, its spend pool, and a project's approval level", '#/business-crews'),
  screen('business-setup', 'onboarding connect-business', 'Set up business', 'Connect Cloudflare, payments, analytics, socials and ads, step by step', '#/business-setup'),
  screen('guests', 'sharing friends', 'Guests', 'Friends who run tasks here', '#/guests'),
];

const SETTINGS_ENTRY = screen('settings', 'config', 'Settings', 'Every setting, searchable', '#/settings');

// Page ids and old names whose command goes by another name.
const RENAMED: Readonly<Record<string, string>> = { models: 'model-settings', compat: 'claude-code', business: 'business-connections' };
const renamed = (name: string) => RENAMED[name] ?? name;

const PAGE_ALIASES: Readonly<Record<string, string>> = {
  models: 'ai model-settings',
  connections: 'connect integrations-page',
  approvals: 'budget budgets limits',
  crew: 'agents-settings vantrels',
  appearance: 'theme themes look',
  phone: 'pair devices',
  advanced: 'raw',
};

const PLACE_ALIASES: Readonly<Record<string, string>> = {
  accounts: 'account pool',
  'ad-caps': 'ad-spend',
  conversation: 'recap',
  compat: 'dotclaude',
  system: 'doctor checks images',
  claude: 'login',
  chatgpt: 'codex openai',
  endpoints: 'endpoint add-model',
  routing: 'preset presets role models-for-roles',
  workers: 'worker add-worker',
  git: 'github gitlab repos',
  channels: 'telegram chat',
  extensions: 'mcp plugins notifiers',
  elsewhere: 'integrations secrets config trackers',
};

const without = (aliases: string, name: string) => aliases.split(' ').filter((a) => a && a !== name).join(' ');

const PAGES: GoToCommand[] = SETTINGS_PAGES.map((p) => {
  const name = renamed(p.id);
  return screen(name, without(PAGE_ALIASES[p.id] ?? '', name), p.label, `Settings › ${p.label}`, `#/settings/${p.id}`);
});

const PLACES: GoToCommand[] = SETTINGS_PLACES.map((p) =>
  screen(renamed(p.name), PLACE_ALIASES[p.name] ?? '', p.label, `Settings › ${p.page.label}`, `#/settings/${p.page.id}?setting=${p.anchor}`),
);

export const GO_TO_COMMANDS: readonly GoToCommand[] = [...ACTIONS, ...SCREENS, SETTINGS_ENTRY, ...PAGES, ...PLACES];

const LOOKUP_ORDER: readonly GoToCommand[] = [SETTINGS_ENTRY, ...PAGES, ...PLACES, ...SCREENS];

/** The screen or settings place a bare "/name" opens, if any. */
function go_to_command(name: string): GoToCommand | null {
  const wanted = name.toLowerCase();
  return LOOKUP_ORDER.find((c) => c.name === wanted || c.aliases.includes(wanted)) ?? null;
}

export interface CommandHit {
  id: string;
  label: string;
  detail: string;
  target: CommandTarget;
}

export const COMMAND_HITS_MAX = 24;

const contains_all = (text: string, words: readonly string[]) => words.every((w) => text.includes(w));

export const query_words = (query: string) => query.toLowerCase().split(/\s+/).filter(Boolean);

/** Commands whose texts hold every word, best first, then settings hits that no command already names. */
export function search_commands(query: string): CommandHit[] {
  const words = query_words(query);
  const phrase = words.join(' ');
  const ranked: { rank: number; index: number; c: GoToCommand }[] = [];
  GO_TO_COMMANDS.forEach((c, index) => {
    const label = c.label.toLowerCase();
    const names = [c.name, ...c.aliases, label].join(' ');
    if (!contains_all([label, c.name, ...c.aliases, c.description.toLowerCase()].join(' '), words)) return;
    const rank = label.startsWith(phrase) ? 0 : contains_all(label, words) ? 1 : contains_all(names, words) ? 2 : 3;
    ranked.push({ rank, index, c });
  });
  ranked.sort((a, b) => a.rank - b.rank || a.index - b.index);
  const hits: CommandHit[] = ranked.map(({ c }) => ({ id: `cmd:${c.name}`, label: c.label, detail: c.description, target: c.target }));
  if (words.length > 0) {
    const labels = new Set(hits.map((h) => h.label));
    for (const s of settings_search(query)) {
      if (!s.anchor || labels.has(s.label)) continue;
      hits.push({ id: `set:${s.page}:${s.label}`, label: s.label, detail: s.where, target: { hash: settings_hit_href(s) } });
    }
  }
  return hits.slice(0, COMMAND_HITS_MAX);
}

/** What a bare "/name" in the prompt box opens: the screens and settings places, in lookup order. */
export const COMPOSER_GO_TO: GoToTable = {
  list: LOOKUP_ORDER.flatMap((c) => ('hash' in c.target ? [{ name: c.name, description: c.description, hash: c.target.hash }] : [])),
  find(name) {
    const c = go_to_command(name);
    return c && 'hash' in c.target ? { name: c.name, description: c.description, hash: c.target.hash } : null;
  },
};
