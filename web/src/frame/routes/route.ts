import { safe_decode } from '../../model/text/safe-decode';
import { LEGACY_SETTINGS } from '../../settings/pages';

export const VIEW_IDS = [
  'conversation', 'agents', 'activity', 'routing', 'inbox', 'review', 'appearance', 'models', 'usage',
  'settings', 'setup', 'guests', 'ship', 'ads', 'revenue', 'content', 'business', 'autonomy',
  'business-setup', 'business-crews', 'design', 'tickets', 'automations', 'code',
] as const;
export type ViewId = (typeof VIEW_IDS)[number];

/** Views without path parameters, written as "#/{view}". */
export const PLAIN_VIEWS: readonly ViewId[] = [
  'agents', 'activity', 'inbox', 'review', 'appearance', 'models', 'usage', 'settings', 'setup', 'guests',
  'ship', 'ads', 'revenue', 'content', 'business', 'autonomy', 'business-setup', 'business-crews',
];

export interface CodePlace {
  repo: string | null;
  path: string | null;
  line: number | null;
}

export interface Route {
  view: ViewId;
  taskId?: string | null;
  chat?: string;
  message?: string;
  window?: boolean;
  section?: string;
  setting?: string;
  /** the label of the control at `setting` to go to */
  find?: string;
  redirectedFrom?: string;
  session?: string | null;
  role?: string | null;
  design?: string | null;
  ticket?: string | null;
  automation?: string | null;
  code?: CodePlace;
}

const HOME: Route = { view: 'conversation', taskId: null };
const SETTINGS_PAGE = /^[a-z][a-z-]{0,30}$/;

const decode = safe_decode;

const present = (value: string | null | undefined): value is string => value !== undefined && value !== null;

export function parse_route(hash: string): Route {
  let rest = hash.startsWith('#') ? hash.slice(1) : hash;
  let line: number | null = null;
  const lineMatch = /#L(\d+)$/.exec(rest);
  if (lineMatch) {
    const n = Number(lineMatch[1]);
    line = n === 0 ? null : n;
    rest = rest.slice(0, lineMatch.index);
  }
  const [path = '', queryText = ''] = rest.split('?');
  const query = new URLSearchParams(queryText);
  // "/tasks/a" → ["tasks", "a"]; a path without its leading slash reads the same.
  const parts = path.startsWith('/') ? path.slice(1).split('/') : path.split('/');

  if (parts.length === 3 && parts[0] === 'window' && (parts[1] === 'chat' || parts[1] === 'task') && parts[2]) {
    const id = decode(parts[2]);
    return parts[1] === 'chat' ? { view: 'conversation', chat: id, window: true } : { view: 'conversation', taskId: id, window: true };
  }
  if (parts.length === 2 && parts[0] === 'tasks' && parts[1]) return { view: 'conversation', taskId: decode(parts[1]) };
  if (parts.length === 2 && parts[0] === 'chats' && parts[1]) {
    const route: Route = { view: 'conversation', chat: decode(parts[1]), taskId: null };
    const message = query.get('message');
    if (message !== null) route.message = message;
    return route;
  }

  const taskId = query.get('task');
  const name = parts.join('/');
  if (name === 'mission') return { view: 'agents', taskId };
  if (name === 'routing') return { view: 'routing', taskId, session: query.get('session'), role: query.get('role') };

  if (parts.length === 2 && parts[0] === 'settings' && SETTINGS_PAGE.test(parts[1] ?? '')) {
    const page = parts[1] as string;
    const legacy = LEGACY_SETTINGS[page];
    const setting = query.get('setting');
    if (legacy) {
      return {
        view: 'settings',
        taskId,
        section: legacy.page,
        setting: setting ?? `settings-card-${legacy.card}`,
        redirectedFrom: page,
      };
    }
    const route: Route = { view: 'settings', taskId, section: page };
    if (setting !== null) route.setting = setting;
    const find = query.get('find');
    if (setting !== null && find) route.find = find;
    return route;
  }

  if (parts.length === 1 && (PLAIN_VIEWS as readonly string[]).includes(name)) return { view: name as ViewId, taskId };

  const NAMED = { design: 'design', tickets: 'ticket', automations: 'automation' } as const;
  const head = parts[0] as keyof typeof NAMED;
  if (head in NAMED && parts.length <= 2) {
    const value = parts.length === 2 && parts[1] ? decode(parts[1]) : null;
    return { view: head, taskId, [NAMED[head]]: value };
  }

  if (parts[0] === 'code') {
    const pieces = parts.slice(1).filter((s) => s !== '').map(decode);
    const repo = pieces[0] ?? null;
    const codePath = pieces.length > 1 ? pieces.slice(1).join('/') : null;
    return { view: 'code', taskId, code: { repo, path: codePath, line: codePath !== null ? line : null } };
  }

  return { ...HOME };
}

const enc = encodeURIComponent;

function query_of(pairs: [string, string | null | undefined][]): string {
  const kept = pairs.filter((pair): pair is [string, string] => present(pair[1]));
  return kept.length === 0 ? '' : `?${kept.map(([k, v]) => `${k}=${enc(v)}`).join('&')}`;
}

export function format_route(r: Route): string {
  if (r.view === 'conversation') {
    if (r.window && present(r.chat)) return `#/window/chat/${enc(r.chat)}`;
    if (r.window && present(r.taskId)) return `#/window/task/${enc(r.taskId)}`;
    if (present(r.chat)) return `#/chats/${enc(r.chat)}${present(r.message) ? `?message=${enc(r.message)}` : ''}`;
    return present(r.taskId) ? `#/tasks/${enc(r.taskId)}` : '#/';
  }
  const t = present(r.taskId) ? `?task=${enc(r.taskId)}` : '';
  switch (r.view) {
    case 'routing':
      return `#/routing${query_of([['task', r.taskId], ['session', r.session], ['role', r.role]])}`;
    case 'settings':
      if (present(r.section)) return `#/settings/${r.section}${query_of([['task', r.taskId], ['setting', r.setting], ['find', r.find]])}`;
      return `#/settings${t}`;
    case 'automations':
    case 'tickets':
    case 'design': {
      const name = r.view === 'automations' ? r.automation : r.view === 'tickets' ? r.ticket : r.design;
      return `#/${r.view}${present(name) ? `/${enc(name)}` : ''}${t}`;
    }
    case 'code': {
      const { repo = null, path = null, line = null } = r.code ?? {};
      let hash = '#/code';
      if (present(repo)) hash += `/${enc(repo)}`;
      if (present(repo) && present(path)) hash += `/${path.split('/').map(enc).join('/')}`;
      hash += t;
      if (present(repo) && present(path) && line) hash += `#L${line}`;
      return hash;
    }
    default:
      return `#/${r.view}${t}`;
  }
}
