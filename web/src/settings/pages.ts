
// The settings pages and the old page names that lead into them, with their labels.

export interface SettingsPage {
  id: string;
  label: string;
}

/** The pages in rail order (the developer page is never listed here). */
export const SETTINGS_PAGES: readonly SettingsPage[] = [
  { id: 'models', label: 'Models' },
  { id: 'connections', label: 'Connections' },
  { id: 'approvals', label: 'Approvals & limits' },
  { id: 'crew', label: 'Crew & memory' },
  { id: 'appearance', label: 'Appearance' },
  { id: 'phone', label: 'Phone & chat' },
  { id: 'advanced', label: 'Advanced' },
];

const OLD_NAME_LABELS: Readonly<Record<string, string>> = {
  conversation: 'Conversation',
  accounts: 'Claude accounts',
  roles: 'Models for each role',
  'ad-caps': 'Ad spend caps',
  about: 'About & updates',
  routing: 'Roles & presets',
  endpoints: 'Model endpoints',
  claude: 'Claude',
  chatgpt: 'ChatGPT',
  git: 'Git & repos',
  access: 'Project access',
  workers: 'Workers',
  memory: 'Memory',
  channels: 'Chat channels',
  business: 'Business & ads',
  extensions: 'Extensions & MCP',
  compat: 'Claude Code files',
  system: 'System & images',
  elsewhere: 'Integrations & files',
};

export interface SettingsPlace {
  /** the old page name */
  name: string;
  label: string;
  page: SettingsPage;
  anchor: string;
}

export const card_anchor = (card: string) => `settings-card-${card}`;

export const settings_page = (id: string): SettingsPage => SETTINGS_PAGES.find((p) => p.id === id) ?? SETTINGS_PAGES[0]!;

/** Settings pages that were renamed: where each older name now leads. */
export const LEGACY_SETTINGS: Readonly<Record<string, { page: string; card: string }>> = {
  conversation: { page: 'appearance', card: 'conversation' },
  accounts: { page: 'models', card: 'accounts' },
  roles: { page: 'models', card: 'roles' },
  'ad-caps': { page: 'approvals', card: 'ads' },
  about: { page: 'advanced', card: 'about' },
  routing: { page: 'models', card: 'preset' },
  endpoints: { page: 'models', card: 'endpoints' },
  claude: { page: 'models', card: 'claude' },
  chatgpt: { page: 'models', card: 'chatgpt' },
  git: { page: 'connections', card: 'git' },
  access: { page: 'approvals', card: 'access' },
  workers: { page: 'crew', card: 'workers' },
  memory: { page: 'crew', card: 'memory' },
  channels: { page: 'phone', card: 'channels' },
  business: { page: 'connections', card: 'business' },
  extensions: { page: 'connections', card: 'extensions' },
  compat: { page: 'advanced', card: 'compat' },
  system: { page: 'advanced', card: 'system' },
  elsewhere: { page: 'advanced', card: 'elsewhere' },
};

/** Every old page name, in the redirect table's order, with its label and where it leads. */
export const SETTINGS_PLACES: readonly SettingsPlace[] = Object.entries(LEGACY_SETTINGS).map(([name, to]) => ({
  name,
  label: OLD_NAME_LABELS[name] ?? name,
  page: settings_page(to.page),
  anchor: card_anchor(to.card),
}));

export interface SettingsHit {
  label: string;
  page: string;
  where: string;
  anchor: string | null;
  /** the label of the control in the anchor's element the hit is about, where it is one of several */
  find?: string;
}

/** Where a settings hit leads: its page, the place on it, and the control there. */
export function settings_hit_href(hit: SettingsHit): string {
  if (!hit.anchor) return `#/settings/${hit.page}`;
  const find = hit.find ? `&find=${encodeURIComponent(hit.find)}` : '';
  return `#/settings/${hit.page}?setting=${encodeURIComponent(hit.anchor)}${find}`;
}

/** The settings search, filled in by the settings page's own index; until then it finds nothing. */
export let settings_search: (query: string, limit?: number) => SettingsHit[] = () => [];

export function provide_settings_search(search: (query: string, limit?: number) => SettingsHit[]): void {
  settings_search = search;
}
