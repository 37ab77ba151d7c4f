import { card_anchor, SETTINGS_PAGES, SETTINGS_PLACES, type SettingsPage } from './pages';

// The settings model: sections of fields the generic form edits, and the cards each page arranges them in.
// The page list itself lives in pages.ts; this adds what each page holds, keyed by its id.

export interface SectionDef {
  id: string;
  title: string;
  intro: string | null;
}

export const SETTINGS_SECTIONS: readonly SectionDef[] = [
  {
    id: 'preset',
    title: 'Preset',
    intro:
      'How work is split between local models and your cloud model (Claude or Codex). The Models screen shows each role. A new preset applies at once to tasks that start from then on; a task under way keeps its own.',
  },
  { id: 'workers', title: 'Worker slots', intro: null },
  {
    id: 'budgets',
    title: 'Budgets',
    intro:
      'Dollar limits for API-billed Claude use. Leave a field empty for no limit. On a Claude subscription, the headroom under Claude limits use instead.',
  },
  {
    id: 'limits',
    title: 'Limits on long work',
    intro:
      'How long a task may work before Vantrel stops it. A slow local model can take hours, so the defaults are generous. 0 means no limit: it works until you stop it. A change applies to runs that start from then on; a preset, a role in config.toml, or one task (vantrel new --max-time, --max-turns) can set its own.',
  },
  {
    id: 'fast',
    title: 'Fast mode',
    intro:
      'Claude Code’s fast mode (/fast) has no twin on a local model. Pick a smaller or faster-served model, and a session with /fast on codes with it while the coder would run locally. A Claude coder uses Claude Code’s own fast mode.',
  },
  { id: 'routing', title: 'Routing', intro: null },
  { id: 'approvals', title: 'Approvals', intro: 'What Vantrel may do without asking. Everything else always waits for you.' },
  { id: 'claude', title: 'Claude usage', intro: 'Claude’s mode, login, model and effort are under Claude, above.' },
  { id: 'conversation', title: 'Conversation', intro: null },
  { id: 'compat', title: 'Claude Code compatibility', intro: 'A repo’s own .claude/ folder is always read.' },
];

export interface SelectOption {
  value: string;
  label: string;
}

export type FieldControl =
  | { kind: 'whole'; min: number; max: number; unit?: string }
  | { kind: 'budget' }
  | { kind: 'select'; options: readonly SelectOption[]; nullable?: boolean }
  | { kind: 'toggle' }
  | { kind: 'model' }
  | { kind: 'preset' };

export interface FieldDef {
  section: string;
  key: string;
  label: string;
  help: string;
  control: FieldControl;
}

const whole = (min: number, max: number, unit?: string): FieldControl =>
  unit ? { kind: 'whole', min, max, unit } : { kind: 'whole', min, max };
const select = (...pairs: [string, string][]): FieldControl => ({
  kind: 'select',
  options: pairs.map(([value, label]) => ({ value, label })),
});
const ASK_AUTO: [string, string][] = [
  ['ask', 'Ask me'],
  ['auto', 'Automatically'],
];

export const SETTINGS_FIELDS: readonly FieldDef[] = [
  {
    section: 'preset',
    key: 'preset',
    label: 'Routing preset',
    help: 'Which roles run on local models and which on your cloud model.',
    control: { kind: 'preset' },
  },
  {
    section: 'preset',
    key: 'routing.main_cloud',
    label: 'Main cloud model',
    help: 'The cloud model that plans and reviews when both Claude and Codex are connected.',
    control: select(['claude', 'Claude'], ['codex', 'Codex']),
  },
  {
    section: 'workers',
    key: 'workers.parallel',
    label: 'Parallel workers',
    help: 'How many tasks run at once, each in its own sandbox (1–32).',
    control: whole(1, 32),
  },
  {
    section: 'budgets',
    key: 'budgets.api_usd_per_task',
    label: 'Per task',
    help: 'A task that reaches it pauses until you raise it. Empty: no limit.',
    control: { kind: 'budget' },
  },
  {
    section: 'budgets',
    key: 'budgets.api_usd_per_day',
    label: 'Per day',
    help: 'All tasks together, per calendar day. Work that reaches it pauses until tomorrow or until you raise it. Empty: no limit.',
    control: { kind: 'budget' },
  },
  {
    section: 'limits',
    key: 'limits.max_time_min',
    label: 'Time per task run',
    help: 'Minutes one run of a task may take in all, fix loops and reviews included. 0: no limit. Default 720 (12 hours).',
    control: whole(0, 35000, 'min'),
  },
  {
    section: 'limits',
    key: 'limits.max_turns',
    label: 'Turns per local coding run',
    help: 'Model turns one local coding run may take before it stops. 0: no limit. Default 150.',
    control: whole(0, 1_000_000),
  },
  {
    section: 'limits',
    key: 'limits.claude_max_turns',
    label: 'Turns per Claude Code run',
    help: "Claude Code's --max-turns when it codes. 0: no limit. Default 100.",
    control: whole(0, 1_000_000),
  },
  {
    section: 'limits',
    key: 'limits.claude_plan_max_turns',
    label: 'Turns for the planner',
    help: "Claude Code's --max-turns when it plans. 0: no limit. Default 30.",
    control: whole(0, 1_000_000),
  },
  {
    section: 'limits',
    key: 'limits.claude_review_max_turns',
    label: 'Turns for a review',
    help: "Claude Code's --max-turns when it reviews. 0: no limit. Default 12.",
    control: whole(0, 1_000_000),
  },
  {
    section: 'limits',
    key: 'watchdog.stuck_after_min',
    label: 'Watchdog: no progress for',
    help: 'Minutes without any output before the watchdog nudges, then restarts the step. A model still writing counts as progress. 0: off. Applies after a restart.',
    control: whole(0, 10080, 'min'),
  },
  {
    section: 'fast',
    key: 'roles.coder.fast',
    label: 'Fast model',
    help: 'The model a session with /fast on codes with. None: the coder’s usual model.',
    control: { kind: 'model' },
  },
  {
    section: 'routing',
    key: 'routing.max_fix_loops',
    label: 'Fix loops',
    help: 'How many times a failing check goes back to the coder before the task asks you. Default 3.',
    control: whole(0, 10),
  },
  {
    section: 'routing',
    key: 'routing.ci_fix_loops',
    label: 'CI fix loops',
    help: 'How many times a failing CI run on a pull request goes back to the coder. 0: never.',
    control: whole(0, 10),
  },
  {
    section: 'routing',
    key: 'routing.plan_approval',
    label: 'Plan approval',
    help: 'Which plans wait for your approval before the coding starts.',
    control: select(['high', 'High-risk plans'], ['medium', 'Medium- and high-risk plans'], ['never', 'Never']),
  },
  {
    section: 'routing',
    key: 'routing.endpoint_pool',
    label: 'Endpoint pools',
    help: 'How a role with several endpoints uses them.',
    control: select(['failover', 'One at a time: the first healthy endpoint'], ['spread', 'Take turns: share the work']),
  },
  {
    section: 'routing',
    key: 'routing.spread_helpers',
    label: 'Spread helpers over free local models',
    help: 'Small helper jobs go to whichever local model is idle instead of waiting for their own.',
    control: { kind: 'toggle' },
  },
  {
    section: 'approvals',
    key: 'approvals.deliver_branch',
    label: 'Deliver a branch',
    help: 'When a finished task pushes its branch or opens a pull request.',
    control: select(...ASK_AUTO),
  },
  {
    section: 'approvals',
    key: 'approvals.merge_pr',
    label: 'Merge a pull request, or locally',
    help: 'When reviewed work is merged into the main branch.',
    control: select(...ASK_AUTO, ['off', 'Never: I merge myself']),
  },
  {
    section: 'approvals',
    key: 'approvals.allow_autonomous',
    label: 'Allow Autonomous mode',
    help: 'Lets a task run from start to merge without stopping for you. Off: the mode is not offered.',
    control: { kind: 'toggle' },
  },
  {
    section: 'approvals',
    key: 'approvals.smart',
    label: 'Smart approvals',
    help: 'Whether a small model may answer permission questions for commands inside the sandbox.',
    control: select(
      ['auto', 'Automatic: ask me until a local model qualifies, then Smart'],
      ['off', 'Off: always ask me'],
      ['smart', 'Smart: a small model clears safe ones, asks me about the rest'],
      ['unattended', 'Unattended: a small model clears safe ones, refuses the rest'],
    ),
  },
  {
    section: 'approvals',
    key: 'approvals.smart_claude',
    label: 'Smart approvals may use your cloud model',
    help: 'When no local model qualifies, your cloud model may judge the commands instead. It uses some of your cloud usage.',
    control: { kind: 'toggle' },
  },
  {
    section: 'claude',
    key: 'claude.headroom_percent',
    label: 'Headroom',
    help: 'The share of each Claude usage window Vantrel may use; the rest stays yours.',
    control: whole(1, 100, '%'),
  },
  {
    section: 'claude',
    key: 'claude.overflow_percent',
    label: 'API overflow after',
    help: 'With an API key as a second account, how far into the subscription window work moves over to the key. Default 80%.',
    control: whole(1, 100, '%'),
  },
  {
    section: 'claude',
    key: 'claude.check_on_resume',
    label: 'Check on resume',
    help: 'When a Claude window opens again, which paused work is looked at first.',
    control: select(['unshipped', 'Waiting work first'], ['off', 'Off']),
  },
  {
    section: 'conversation',
    key: 'conversation.recap_on_return',
    label: 'Recap when I come back',
    help: 'Back at a session after three minutes or more away, a one-line recap of what happened meanwhile, as Claude Code shows one. Off: no automatic recap; /recap still asks for one. Applies at once, in the app and the terminal.',
    control: { kind: 'toggle' },
  },
  {
    section: 'compat',
    key: 'compat.user_claude',
    label: 'Give coders a cleaned copy of your ~/.claude',
    help: 'Your own skills, commands and agents, without credentials or history. Off: coders see only the repo’s .claude/.',
    control: { kind: 'toggle' },
  },
  {
    section: 'compat',
    key: 'compat.claude_default_mode',
    label: 'Claude Code’s “default” mode starts a chat in',
    help: 'What a chat started in Claude Code’s “default” permission mode may do.',
    control: select(
      ['ask', 'Ask: answers without editing files (stricter than Claude Code)'],
      ['auto_edit', 'Auto-edit: edits files, asks about the rest'],
    ),
  },
];

/** Saved by the Claude panel, not by a section form. */
export const CLAUDE_EFFORT_FIELD: FieldDef = {
  section: 'claude',
  key: 'claude.effort',
  label: 'Effort',
  help: 'How hard Claude thinks before it answers.',
  control: {
    kind: 'select',
    nullable: true,
    options: [
      { value: '', label: "Claude Code's default" },
      { value: 'low', label: 'Low' },
      { value: 'medium', label: 'Medium' },
      { value: 'high', label: 'High' },
      { value: 'xhigh', label: 'Extra high' },
      { value: 'max', label: 'Max' },
    ],
  },
};

/** The only keys a settings form compares and saves. */
export const SETTINGS_KEYS: readonly string[] = [...SETTINGS_FIELDS.map((f) => f.key), CLAUDE_EFFORT_FIELD.key];

export const field_of = (key: string): FieldDef | undefined =>
  key === CLAUDE_EFFORT_FIELD.key ? CLAUDE_EFFORT_FIELD : SETTINGS_FIELDS.find((f) => f.key === key);

export const section_fields = (section: string) => SETTINGS_FIELDS.filter((f) => f.section === section);

// Cards and pages.

export interface CardDef {
  id: string;
  title: string;
  explanation: string;
  keywords: readonly string[];
  panels: readonly string[];
  sections: readonly string[];
  /** folded under "More options" */
  more: boolean;
}

export interface PageDetails {
  icon: string;
  lede: string;
  cards: readonly CardDef[];
}

const card = (
  id: string,
  title: string,
  explanation: string,
  keywords: string,
  holds: { panels?: string[]; sections?: string[]; more?: boolean },
): CardDef => ({
  id,
  title,
  explanation,
  keywords: keywords.split(', '),
  panels: holds.panels ?? [],
  sections: holds.sections ?? [],
  more: holds.more ?? false,
});

export const DEVELOPER_PAGE: SettingsPage = { id: 'developer', label: 'Developer' };

export const PAGE_DETAILS: Readonly<Record<string, PageDetails>> = {
  models: {
    icon: 'star',
    lede: 'Which AI does the work. Local models draft and test; your cloud model, Claude or Codex, plans and does the final review.',
    cards: [
      card(
        'claude',
        'Claude',
        'One of your cloud models, an equal of Codex: plans the work and reviews it before anything is merged. Optional when Codex is connected.',
        'login, subscription, api key, mode, model, effort, window, limit, claude@',
        { panels: ['claude'], sections: ['claude'] },
      ),
      card(
        'chatgpt',
        'ChatGPT and Codex',
        'Your ChatGPT plan through Codex, an equal of Claude, or an OpenAI API key. Optional when Claude is connected.',
        'openai, gpt, codex, chatgpt, api key, sign in, subscription, plus, pro, device code, model, effort',
        { panels: ['chatgpt'] },
      ),
      card(
        'endpoints',
        'Local models',
        'Model servers on this computer or your network: Ollama, LM Studio, llama.cpp, vLLM.',
        'endpoints, local model, add a model, ollama, lm studio, llama.cpp, vllm, url, api key, health, remove endpoint, timeout, hardware',
        { panels: ['endpoints'] },
      ),
      card(
        'roles',
        'Models for each role',
        'Who does what, in one sentence, and the model for each role: Vantrel chooses unless you pick one.',
        'role, roles, coder, planner, reviewer, final reviewer, triage, summariser, scribe, tester, subagent, classifier, helper, fallback, change model, auto, choose models for me, pin, routing graph, vision, who does what, automatic, back to automatic',
        { panels: ['roles'] },
      ),
      card(
        'preset',
        'Who does what',
        'How the work is split between your local models and your cloud model.',
        'preset, frugal, balanced, offline, local only, cheapest first, claude-led, main cloud model, codex',
        { sections: ['preset'] },
      ),
      card(
        'accounts',
        'More Claude accounts',
        'Add a second login and choose how work is shared between them.',
        'accounts, pool, failover, spread, second login, team',
        { panels: ['accounts'], more: true },
      ),
      card('presets', 'Your own presets', 'Presets you made, built on one of the standard ones.', 'custom preset, tiers', {
        panels: ['presets'],
        more: true,
      }),
      card(
        'routing',
        'Routing details',
        'Fast mode, subagents, best-of runs, fix loops and the model pool.',
        'routing, subagents, delegate, parallel, best of, fix loops, pool, fast mode',
        { sections: ['fast', 'routing'], more: true },
      ),
    ],
  },
  connections: {
    icon: 'link',
    lede: 'The accounts and tools Vantrel works with: your git hosts, business services, extensions and MCP servers.',
    cards: [
      card(
        'git',
        'Git hosts and repos',
        'Connect GitHub or GitLab and choose the repos Vantrel may work on.',
        'git host, github, gitlab, repos, repository, token, pull requests, checkout, add repo',
        { panels: ['git'] },
      ),
      card(
        'extensions',
        'Extensions, MCP and notifications',
        'Add tools and servers your agents can use, and where Vantrel sends notifications.',
        'extensions, plugins, mcp, slack, discord, teams, ntfy, notifications, notifiers, install',
        { panels: ['extensions'] },
      ),
      card(
        'business',
        'Business services',
        'Cloudflare, Google Analytics and Search Console, and your ad accounts.',
        'business, connections, cloudflare, dns, pages, r2, workers, analytics, google analytics, ga4, search console, api token, reports, website, deploy, ads, google ads, meta, facebook, instagram, tiktok',
        { panels: ['business'] },
      ),
    ],
  },
  approvals: {
    icon: 'shield',
    lede: 'What Vantrel may do on its own, and how much it may spend. Anything that leaves the sandbox asks you first.',
    cards: [
      card(
        'approvals',
        'Ask me before',
        'Vantrel stops and shows a card. You can answer here or on your phone.',
        'approve, merge, autonomous, deploy, post, ticket',
        { sections: ['approvals'] },
      ),
      card(
        'smart',
        'Smart approvals',
        'For commands inside the sandbox: safe ones run, risky ones wait for you.',
        'smart approvals, permission, allow rule, classifier, suggested rules',
        { panels: ['smart'] },
      ),
      card('budgets', 'Spending', 'A task pauses and asks when it reaches its budget.', 'budget, dollars, spend, per day, per task', {
        sections: ['budgets'],
      }),
      card('limits', 'Time and turns', 'How long one run may take, so nothing runs away overnight.', 'limit, time limit, max turns, watchdog', {
        sections: ['limits'],
      }),
      card(
        'access',
        'Project access',
        'Per project: where it may push, which websites it may read, which folders it may use.',
        'push, remote, origin, web, website, site, allowlist, internet, folder, folders, files, read-only, read-write, sandbox',
        { panels: ['access'], more: true },
      ),
      card('ads', 'Ad spend caps', 'The most any ad change may spend without asking you.', 'spend, cap, budget, campaign, ads', {
        panels: ['ads'],
        more: true,
      }),
    ],
  },
  crew: {
    icon: 'crew',
    lede: 'Your agents: their names, their vantrels, how many work at once, and what they remember.',
    cards: [
      card(
        'workers',
        'Your crew',
        'Named agents, each with its own vantrel. Rename them or change how they look.',
        'named workers, add worker, parallel, slots, type, avatar, vantrel, skin, accessory, rename, name',
        { panels: ['workers'], sections: ['workers'] },
      ),
      card(
        'memory',
        'Memory',
        'What your agents remember between sessions, and memories waiting for your review.',
        'memory, remember, notes, preferences, proposals, review, auto-accept, MEMORY.md, USER.md, past sessions, search',
        { panels: ['memory'] },
      ),
    ],
  },
  appearance: {
    icon: 'palette',
    lede: 'How Vantrel looks: theme, colours, the vantrels, and how the conversation reads.',
    cards: [
      card(
        'appearance',
        'Theme and vantrels',
        'Forest is the default; Cloud and Dusk are its soft light and dark pair.',
        'theme, dark, light, accent, mascot, motion, colour, color, forest, cloud, dusk, vantrel, pet, skin, accessory',
        { panels: ['appearance'] },
      ),
      card('window', 'Window', 'Extra things the window can show.', 'status bar, status line, confetti, celebrate', { panels: ['window'] }),
      card(
        'conversation',
        'Conversation',
        'Recaps when you come back to a session that changed while you were away.',
        'conversation, recap, away, summary, return',
        { sections: ['conversation'] },
      ),
    ],
  },
  phone: {
    icon: 'phone',
    lede: 'Answer and approve from your phone or from a chat app.',
    cards: [
      card(
        'phone',
        'Phone',
        'Pair the Vantrel phone app and choose how it reaches this computer.',
        'phone, pair, pairing, qr code, devices, revoke, mobile, app, relay, vpn, tailscale, cloudflare, tunnel',
        { panels: ['phone'] },
      ),
      card(
        'channels',
        'Chat apps',
        'Talk to Vantrel from Telegram, Discord or Slack.',
        'channels, chat, telegram, discord, slack, bot, bot token, pairing code, allowlist, sender, group chat, approve from chat, message',
        { panels: ['channels'] },
      ),
    ],
  },
  advanced: {
    icon: 'gear',
    lede: 'Version and updates, system checks, Claude Code files and settings kept in config files.',
    cards: [
      card(
        'about',
        'About and updates',
        'The version you run and when Vantrel looks for a newer one.',
        'version, about, update, upgrade, release notes, channel, beta, build, commit, supervisor version, connection, proxy, diagnostics, fetch failed',
        { panels: ['about'] },
      ),
      card(
        'system',
        'System and sandbox',
        'Checks of this computer, the sandbox images, and the demo task.',
        'system checks, doctor, sandbox, images, download, docker, podman, wsl, disk, demo task, setup',
        { panels: ['system'] },
      ),
      card(
        'compat',
        'Claude Code files',
        'Which of your .claude/ files Vantrel reads.',
        '.claude, skills, commands, agents, rules, CLAUDE.md, claude code',
        { sections: ['compat'] },
      ),
      card(
        'elsewhere',
        'Set in config files',
        'Integrations, trackers and secrets that live in config.toml and the vault.',
        'config.toml, jira, linear, trackers, secrets, vault, mailbox, integrations',
        { panels: ['elsewhere'] },
      ),
    ],
  },
  developer: {
    icon: 'gear',
    lede: 'Demo codes for testers. Only in developer builds.',
    cards: [card('demo', 'Demo codes', 'Codes that let testers try Vantrel on your models.', 'demo code, tester, tailscale, funnel', { panels: ['demo'] })],
  },
};

/** Search entries that lead to a panel's anchor, by panel. */
export const PANEL_KEYWORDS: Readonly<Record<string, readonly string[]>> = {
  appearance: [
    'Theme',
    'Accent colour',
    'Follow the system light or dark setting',
    'Reduce motion',
    'Show the vantrel and its verbs',
    "Show the model's thinking",
  ],
  about: ['Update channel', 'Hours between checks', 'Installed versions', 'Release notes'],
  system: ['System checks', 'Download sandbox images', 'Demo task'],
  claude: ['Your Claude login', 'Claude API key', 'Claude model and effort', 'Claude windows'],
  accounts: ['Claude accounts', 'Add a Claude account', 'How accounts share work'],
  chatgpt: ['ChatGPT sign-in (Codex)', 'OpenAI API key', 'Codex model and effort'],
  endpoints: ['Add an endpoint', 'Configured endpoints', 'Request limits', 'Hardware'],
  roles: ['Models for each role', 'Choose models for me', 'Optimise for', 'Routing graph'],
  presets: ['Custom presets'],
  git: ['Connect a git host', 'Git hosts', 'Add a repo', 'Local projects'],
  workers: ['Named workers', 'Avatar colour'],
  memory: ['Proposed memories', 'Memory text'],
  smart: ['Smart approvals', 'Suggested rules', 'Your rules'],
  access: ['Push rules', 'Allowed sites', 'Folders on this machine'],
  phone: ['Pair a phone', 'Paired phones'],
  channels: ['Paired people', 'Group chats'],
  business: ['Business connections', 'Recent business actions'],
  ads: ['Ad spend caps'],
  extensions: ['Install an extension', 'Installed extensions', 'MCP servers', 'Notifications'],
  elsewhere: ['Configured in config.toml', 'Secrets in the vault'],
  window: ['Show the status bar', 'Confetti when a task finishes'],
};

// Anchors: the ids the page gives its cards, panels, sections and fields.
export { card_anchor };
export const panel_anchor = (panel: string) => `settings-${panel === 'claude' ? 'claude-access' : panel}`;
export const section_anchor = (section: string) => `settings-section-${section}`;
export const field_anchor = (key: string) => `setting-${key}`;

/** The pages with what they hold, in rail order; the developer page last, for callers that may show it. */
export const PAGES_WITH_DETAILS: readonly (SettingsPage & PageDetails)[] = [...SETTINGS_PAGES, DEVELOPER_PAGE].map((p) => ({
  ...p,
  ...PAGE_DETAILS[p.id]!,
}));

const page_with_details = (id: string) => PAGES_WITH_DETAILS.find((p) => p.id === id);

export interface ResolvedPage {
  page: SettingsPage & PageDetails;
  /** the anchor to show once the page is up, or null */
  anchor: string | null;
}

/** An old page name's page and the card it leads to (null when that page has no such card). */
export function old_name_target(name: string): { page: SettingsPage & PageDetails; card: CardDef | null; anchor: string } | null {
  const place = SETTINGS_PLACES.find((p) => p.name === name);
  const page = place && page_with_details(place.page.id);
  if (!place || !page) return null;
  return { page, card: page.cards.find((c) => card_anchor(c.id) === place.anchor) ?? null, anchor: place.anchor };
}

/** An old name gives its page and card; a page id (or the developer id) that page; anything else the Models page. */
export function resolve_settings_page(name: string | null | undefined, setting?: string | null): ResolvedPage {
  const old = name ? old_name_target(name) : null;
  const page = old?.page ?? page_with_details(name ?? '') ?? PAGES_WITH_DETAILS[0]!;
  return { page, anchor: setting || old?.anchor || null };
}

/** "{page label} › {card title}" for an old name whose card exists, else the page label. */
export function settings_place_label(name: string): string {
  const old = old_name_target(name);
  if (old?.card) return `${old.page.label} › ${old.card.title}`;
  return resolve_settings_page(name).page.label;
}

/** The page and card that show a section, or null when no page does. */
export function card_of_section(section: string): { page: SettingsPage & PageDetails; card: CardDef } | null {
  for (const page of PAGES_WITH_DETAILS) {
    const found = page.cards.find((c) => c.sections.includes(section));
    if (found) return { page, card: found };
  }
  return null;
}

export function card_of_panel(panel: string): { page: SettingsPage & PageDetails; card: CardDef } | null {
  for (const page of PAGES_WITH_DETAILS) {
    const found = page.cards.find((c) => c.panels.includes(panel));
    if (found) return { page, card: found };
  }
  return null;
}
