import type { Avatar } from '../api/records/workers';
import { DOWNLOAD_SITE } from './build-settings';
import { check_plain_text } from './validators';

// Texts and small rules of the settings panels and the app chrome.

interface Choice {
  label: string;
  description: string;
}

export const TRUST_LEVELS: Readonly<Record<'sandbox' | 'trusted_folders' | 'whole_computer', Choice>> = {
  sandbox: { label: 'Sandbox', description: 'Tasks run only in the sandbox, which reaches nothing on this computer. The default.' },
  trusted_folders: {
    label: 'Trusted folders',
    description:
      'Tasks may also work directly on this computer, in the folders you pick, with your installed tools. Every change there is snapshotted first and can be undone; anything outside them asks you.',
  },
  whole_computer: {
    label: 'Whole computer',
    description: 'Tasks may read anywhere on this computer (credential files stay refused). Every other action asks you first.',
  },
};

export const BROWSER_MODES: Readonly<Record<'off' | 'vantrel_profile' | 'own_profile', Choice>> = {
  off: { label: 'Off', description: 'Tasks use no browser on this computer (the sandbox keeps its own).' },
  vantrel_profile: {
    label: "Vantrel's browser",
    description: 'A separate profile only Vantrel uses. Sign in to a site there once and tasks find it signed in. The default.',
  },
  own_profile: {
    label: 'My own browser profile',
    description: 'Your own sign-ins and extensions. Close that browser first; Vantrel cannot share a profile with it.',
  },
};

export const PUSH_RULES: Readonly<Record<'ask' | 'auto' | 'off', string>> = {
  ask: 'Ask each time (a Push card shows the remote, the branch and the command)',
  auto: 'Push without asking (this project’s rule)',
  off: 'Do not offer a push after a task (/push still asks)',
};

export const NOTIFIERS = [
  { name: 'slack', label: 'Slack', secret: 'slack_webhook_url' },
  { name: 'discord', label: 'Discord', secret: 'discord_webhook_url' },
  { name: 'teams', label: 'Microsoft Teams', secret: 'teams_webhook_url' },
  { name: 'ntfy', label: 'ntfy', secret: 'ntfy_url' },
] as const;

export const CHAT_CHANNELS = [
  {
    id: 'telegram',
    extension: 'telegram',
    label: 'Telegram',
    secrets: ['telegram_bot_token'],
    hint: 'Create a bot with @BotFather in Telegram and paste the token it gives you.',
  },
  {
    id: 'discord',
    extension: 'discord-chat',
    label: 'Discord',
    secrets: ['discord_bot_token'],
    hint: 'Create an application and bot in the Discord developer portal, switch on Message Content Intent, invite it to your server and paste the bot token.',
  },
  {
    id: 'slack',
    extension: 'slack-chat',
    label: 'Slack',
    secrets: ['slack_bot_token', 'slack_app_token'],
    hint: 'Create a Slack app with Socket Mode on, then paste its bot token and an app-level token (scope connections:write).',
  },
] as const;

// Extensions.

export interface ExtensionPermissionsLike {
  network: readonly string[];
  files: { read: readonly string[]; write: readonly string[] };
  secrets: readonly string[];
  supervisorApis: readonly string[];
}

export function extension_permission_lines(p: ExtensionPermissionsLike): string[] {
  const lines = [
    ...p.network.map((h) => `Reach ${h}`),
    ...p.files.read.map((f) => `Read files: ${f}`),
    ...p.files.write.map((f) => `Write files: ${f}`),
    ...p.secrets.map((s) => `Read the vault secret ${s}`),
    ...p.supervisorApis.map((a) => `Use the Supervisor API ${a}`),
  ];
  return lines.length > 0 ? lines : ['Nothing beyond its own files'];
}

export interface ContributionsLike {
  points: readonly string[];
  mcpServers: readonly string[];
  skills: number;
  commands: number;
  agents: number;
  hooks: number;
  code: readonly { point: string; placement: string }[];
}

const folders = (n: number, what: string) => `${n} ${what} folder${n === 1 ? '' : 's'}`;

export function extension_adds(c: ContributionsLike): string {
  const parts: string[] = [];
  if (c.mcpServers.length > 0) parts.push(`MCP servers ${c.mcpServers.join(', ')}`);
  if (c.skills > 0) parts.push(folders(c.skills, 'skill'));
  if (c.commands > 0) parts.push(folders(c.commands, 'command'));
  if (c.agents > 0) parts.push(folders(c.agents, 'subagent'));
  if (c.hooks > 0) parts.push('hooks');
  for (const code of c.code) parts.push(`${code.point} code (runs in the ${code.placement})`);
  return parts.length > 0 ? parts.join('; ') : c.points.join(', ');
}

export function extension_scope(e: { global: boolean; repos: Readonly<Record<string, boolean>> }): string {
  const listed = (on: boolean) =>
    Object.entries(e.repos)
      .filter(([, v]) => v === on)
      .map(([k]) => k);
  if (e.global) {
    const off = listed(false);
    return off.length > 0 ? `On everywhere but ${off.join(', ')}` : 'On everywhere';
  }
  const on = listed(true);
  return on.length > 0 ? `On in ${on.join(', ')}` : 'Off';
}

export function install_title(p: { extensionId: string; displayName?: string | null; version: string }, from?: string | null): string {
  const name = p.displayName || p.extensionId;
  return from ? `Update ${name} ${from} → ${p.version}` : `Install ${name} ${p.version}`;
}

// Smart-approval rules.

export function rule_stats(s: { allowed: number; byYou: number; bySafety: number }): string {
  const by = [s.byYou > 0 && `${s.byYou} by you`, s.bySafety > 0 && `${s.bySafety} by the safety check`].filter(Boolean);
  const times = s.allowed === 1 ? 'once' : `${s.allowed} times`;
  return `Allowed ${times}${by.length > 0 ? ` (${by.join(', ')})` : ''}, never refused.`;
}

export function rule_text(rule: string, project: string): string {
  const bash = /^Bash\((.*)\)$/s.exec(rule);
  return `Always allow ${bash ? `\`${bash[1]}\`` : rule} in ${project}`;
}

export function push_summary(p: {
  gitHost: boolean;
  remote: { name: string; url: string } | null;
  rule: 'ask' | 'auto' | 'off';
  pushes: 'task_branch' | 'merged_branch';
}): string {
  if (p.gitHost) return 'Delivered as pull requests through its git host connection.';
  if (!p.remote) return 'No git remote: the work stays on this machine.';
  if (p.rule === 'off') return `Not offered after a task; /push to ${p.remote.name} still asks.`;
  const branch = p.pushes === 'task_branch' ? 'the task’s branch' : 'your branch after the local merge';
  const when = p.rule === 'auto' ? 'without asking' : 'after your approval';
  return `Pushes ${branch} to ${p.remote.name} (${p.remote.url}) ${when}.`;
}

export interface HostActivity {
  action: string;
  subject: string;
  outcome?: string | null | undefined;
  undone?: boolean | undefined;
  snapshot?: string | null | undefined;
  folder?: string | null | undefined;
}

const HOST_ACTIONS: Readonly<Record<string, (s: string) => string>> = {
  run: (s) => `Ran ${s}`,
  write: (s) => `Wrote ${s}`,
  undo: (s) => s,
  browse: (s) => `In the browser: ${s}`,
  read: (s) => `Read ${s}`,
};
const HOST_OUTCOMES: Readonly<Record<string, string>> = {
  snapshot: ' (snapshot first)',
  approved: ' (you allowed it)',
  denied: ' (not allowed)',
  refused: ' (refused)',
};

export function host_activity_line(e: HostActivity): string {
  const head = (HOST_ACTIONS[e.action] ?? ((s: string) => `Listed ${s}`))(e.subject);
  return `${head}${HOST_OUTCOMES[e.outcome ?? ''] ?? ''}${e.undone ? ' · undone' : ''}`;
}

export const can_undo_host = (e: HostActivity) => Boolean(e.snapshot && e.folder && !e.undone);

// The named-worker form.

export interface WorkerForm {
  name: string;
  type: string;
  glyph?: string | undefined;
  colour?: Avatar['color'] | undefined;
  skin?: Avatar['skin'] | undefined;
  accessory?: Avatar['accessory'] | undefined;
  models: Readonly<Record<string, { primary: string; fallbacks: string }>>;
  projects: readonly string[];
  instructions: string;
  paused: boolean;
}

export interface WorkerRequest {
  name: string;
  type: string;
  avatar?: { glyph: string; color: Avatar['color']; skin: Avatar['skin']; accessory: Avatar['accessory'] };
  models: Record<string, { primary: string; fallback: string[] }>;
  projects: string[];
  instructions: string;
  paused: boolean;
}

const CLAUDE_REF = /^claude(?:@[A-Za-z0-9][A-Za-z0-9_-]{0,23})?(?::\S+)?$/;
const ENDPOINT_REF = /^[^\s:]+:\S+$/;
// A Claude account reference is held to the account rule even with a model after it.
const is_model_ref = (r: string) => (/^claude(?:$|[@:])/.test(r) ? CLAUDE_REF.test(r) : ENDPOINT_REF.test(r));

export function check_worker_form(f: WorkerForm): { ok: true; request: WorkerRequest } | { ok: false; errors: Record<string, string> } {
  const errors: Record<string, string> = {};
  const name = f.name.trim();
  const hidden = check_plain_text(f.name, 'name');
  if (name === '') errors.name = 'Give the worker a name';
  else if (hidden) errors.name = hidden;
  else if (name.length > 40) errors.name = 'At most 40 characters';
  const hiddenInstructions = check_plain_text(f.instructions, 'instructions', { lines: true });
  if (hiddenInstructions) errors.instructions = hiddenInstructions;
  if (!f.type) errors.type = 'Pick what kind of worker it is';
  const models: WorkerRequest['models'] = {};
  for (const [role, m] of Object.entries(f.models)) {
    const primary = m.primary.trim();
    if (primary === '') continue;
    const fallback = m.fallbacks
      .split(',')
      .map((s) => s.trim())
      .filter(Boolean);
    const bad = [primary, ...fallback].find((r) => !is_model_ref(r));
    if (bad !== undefined) errors[`models.${role}`] = `"${bad}" should look like endpoint:model, claude or claude@account`;
    else models[role] = { primary, fallback };
  }
  if (Object.keys(errors).length > 0) return { ok: false, errors };
  const request: WorkerRequest = { name, type: f.type, models, projects: [...f.projects], instructions: f.instructions.trim(), paused: f.paused };
  if (f.glyph || f.skin || f.accessory) {
    request.avatar = {
      glyph: f.glyph?.trim() || name.charAt(0).toUpperCase(),
      color: f.colour || null,
      skin: f.skin || null,
      accessory: f.accessory || null,
    };
  }
  return { ok: true, request };
}

// Sandbox images.

export interface ImageStatusLike {
  phase: string;
  missing: readonly string[];
  outdated?: boolean | undefined;
  detail: string;
  bytesDone: number;
  bytesTotal: number;
  error: string | null;
  auto?: boolean | undefined;
  version?: string | null | undefined;
  latest?: string | null | undefined;
  engine?: { name: string; reason: string | null; warning: string | null } | undefined;
  lastError?: { at: string; message: string } | null | undefined;
}

export interface ImageBanner {
  tone: 'info' | 'warning' | 'danger';
  text: string;
  percent: number | null;
  action: 'retry' | 'enable' | null;
}

export function image_banner(s: ImageStatusLike): ImageBanner | null {
  const busy = s.phase === 'downloading' || s.phase === 'loading';
  if (!(s.missing.length > 0 || s.outdated || busy || (s.phase === 'failed' && s.error))) return null;
  switch (s.phase) {
    case 'checking':
    case 'downloading':
    case 'loading': {
      const known = s.phase === 'downloading' && s.bytesTotal > 0;
      const percent = known ? Math.min(100, Math.floor((s.bytesDone / s.bytesTotal) * 100)) : null;
      return { tone: 'info', text: s.detail, percent, action: null };
    }
    case 'retrying':
      return { tone: 'warning', text: s.detail, percent: null, action: 'retry' };
    case 'failed':
      return { tone: 'danger', text: s.error || s.detail, percent: null, action: 'retry' };
    case 'disabled':
      return { tone: 'warning', text: s.detail, percent: null, action: 'enable' };
    default:
      return null;
  }
}

export function image_release_files(version: string, systemArch: string, site = DOWNLOAD_SITE): string[] {
  const arch = systemArch.endsWith('arm64') ? 'arm64' : 'amd64';
  const folder = `${site.replace(/\/+$/, '')}/images/latest/`;
  return ['images.json', 'images.json.sig', `sandbox-${version}-${arch}.tar.gz`, `gateway-${version}-${arch}.tar.gz`].map((f) => folder + f);
}

// Reports.

export interface NetworkCheckLike {
  steps: readonly { title: string; status: 'ok' | 'fail' | 'skipped'; detail: string; error: string | null; ms: number | null }[];
  node: string;
  platform: string;
  caMode: string;
  proxy: { source: 'env' | 'windows'; https: string | null; http: string | null } | null;
  pac: string | null;
  autoSelectFamily: boolean;
}

const MARKS = { ok: '✓', fail: '✗', skipped: '-' } as const;

/** A proxy address as it may be pasted elsewhere: no user name or password. */
export function without_credentials(url: string): string {
  try {
    const u = new URL(url);
    if (!u.username && !u.password) return url;
    u.username = '';
    u.password = '';
    return u.toString();
  } catch {
    return url.replace(/\/\/[^/@\s]*@/, '//');
  }
}

export function network_report_lines(n: NetworkCheckLike): string[] {
  const lines: string[] = [];
  for (const s of n.steps) {
    lines.push(`${MARKS[s.status]} ${s.title}${s.ms !== null ? ` (${s.ms} ms)` : ''}${s.detail ? `: ${s.detail}` : ''}`);
    if (s.status === 'fail' && s.error) lines.push(`   → ${s.error}`);
  }
  const proxy = n.proxy && (n.proxy.https || n.proxy.http);
  const from = n.proxy?.source === 'windows' ? 'Windows settings' : 'HTTPS_PROXY/HTTP_PROXY';
  lines.push(
    `proxy: ${proxy ? `${without_credentials(proxy)} from ${from}` : 'none (direct)'}${n.pac ? ` · PAC script not used: ${n.pac}` : ''}`,
  );
  lines.push(`Node ${n.node} on ${n.platform} · certificates: ${n.caMode} · IPv4/IPv6 fallback: ${n.autoSelectFamily ? 'on' : 'off'}`);
  return lines;
}

export interface DiagnosticsSource {
  about?: (() => Promise<{ version: string; build: { commit: string | null }; engine: string; node: string; platform: string; imageRelease: string | null }>) | undefined;
  imageStatus?: (() => Promise<ImageStatusLike>) | undefined;
  checkImageRelease?: (() => Promise<{ version: string }>) | undefined;
  networkCheck?: (() => Promise<NetworkCheckLike>) | undefined;
  systemChecks?: (() => Promise<readonly { status: string; title: string; detail: string }[]>) | undefined;
}

export interface AppUpdateLike {
  current: string;
  phase: string;
  channel: string;
  lastChecked: number | null;
  update: { version: string } | null;
  error: { message: string } | null;
}

export interface DiagnosticsOptions {
  app: string | null;
  os: string | null;
  /** The shell's updater status; null outside the desktop shell. */
  appUpdate: AppUpdateLike | null;
  /** A network check already run, instead of asking for a new one. */
  network?: NetworkCheckLike | undefined;
  now: Date;
  redact: (text: string) => string;
}

export const NOT_AVAILABLE = 'not available from this Supervisor';

type Got<T> = { value: T } | { error: string };

async function ask<T>(call: (() => Promise<T>) | undefined): Promise<Got<T>> {
  if (!call) return { error: NOT_AVAILABLE };
  try {
    return { value: await call() };
  } catch (e) {
    return { error: e instanceof Error ? e.message : String(e) };
  }
}

const iso = (ms: number) => new Date(ms).toISOString();

export async function build_update_diagnostics(api: DiagnosticsSource, o: DiagnosticsOptions): Promise<string> {
  const [about, status, release, network, checks] = await Promise.all([
    ask(api.about),
    ask(api.imageStatus),
    ask(api.checkImageRelease),
    o.network ? Promise.resolve<Got<NetworkCheckLike>>({ value: o.network }) : ask(api.networkCheck),
    ask(api.systemChecks),
  ]);
  const lines = ['Vantrel update diagnostics', `Generated: ${o.now.toISOString()}`, `App: ${o.app || 'unknown'}`, `OS: ${o.os || 'unknown'}`];
  if ('value' in about) {
    const a = about.value;
    lines.push(`Supervisor: ${a.version} (${a.build.commit || 'no commit'}, ${a.engine}, Node ${a.node}, ${a.platform})`);
  } else lines.push(`Supervisor: ${about.error || 'unknown'}`);

  lines.push('', '## Sandbox images');
  if ('value' in status) {
    const s = status.value;
    const loaded = s.version || ('value' in about ? about.value.imageRelease : null);
    const latest = 'value' in release ? release.value.version : s.latest;
    lines.push(`loaded: ${loaded || 'unknown'} · latest published: ${latest || 'unknown'}`);
    lines.push(
      `phase: ${s.phase} · auto: ${s.auto ? 'on' : 'off'} · outdated: ${s.outdated ? 'yes' : 'no'} · missing: ${s.missing.length > 0 ? s.missing.join(', ') : 'none'}`,
    );
    if (s.detail) lines.push(`now: ${s.detail}`);
    if (s.engine) {
      lines.push(`engine: ${s.engine.name}${s.engine.reason ? ` · ${s.engine.reason}` : ''}`);
      if (s.engine.warning) lines.push(`engine warning: ${s.engine.warning}`);
    }
    if (s.error) lines.push(`error: ${s.error}`);
    if (s.lastError) lines.push(`last error (${s.lastError.at}): ${s.lastError.message}`);
  } else lines.push(`status unavailable: ${status.error || 'not asked'}`);
  if ('error' in release) lines.push(`reading the published release: ${release.error}`);

  lines.push('', '## App update');
  const u = o.appUpdate;
  if (u) {
    lines.push(`${u.current} · ${u.phase} · channel ${u.channel}${u.update ? ` · offered ${u.update.version}` : ''}`);
    if (u.lastChecked !== null) lines.push(`last checked: ${iso(u.lastChecked)}`);
    if (u.error) lines.push(`error: ${u.error.message}`);
  } else lines.push('not the desktop app (no app updater)');

  lines.push('', '## Connection to the downloads site');
  if ('value' in network) lines.push(...network_report_lines(network.value));
  else lines.push(`not run: ${network.error || 'not asked'}`);

  lines.push('', '## System checks');
  if ('value' in checks) lines.push(...checks.value.map((c) => `[${c.status}] ${c.title}: ${c.detail}`));
  else lines.push(`unavailable: ${checks.error || 'not asked'}`);

  return o.redact(lines.join('\n'));
}

export const RESTART_TEXTS = {
  saved: 'Saved to config.toml. Restart the Supervisor to apply it.',
  button: 'Restart now',
  busy: 'Restarting…',
  done: 'Restarting; the app reconnects by itself.',
  failed: (message: string) => `Could not restart: ${message}`,
} as const;
