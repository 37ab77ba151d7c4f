// Requests for every operation of the contract, made from its own schemas and
// pointed at records the seeded world has. Used by the tests that call them all.
import { minimalValue } from '../lib/minimal.mjs';

// Path parameters that must name a seeded record, by path prefix and name.
const SEEDED = [
  [/^\/tickets\/:id/, 'id', 'ticket-1002'], [/^\/contacts\/:id/, 'id', 'contact-ana'], [/^\/guests\/:id/, 'id', 'guest-sam'],
  [/^\/devices\/:id/, 'id', 'device-phone'], [/^\/business\/grants\/:id/, 'id', 'grant-ads'],
  [/^\/business\/requests\/:id/, 'id', 'request-ads'], [/^\/business\/opportunities\/:id/, 'id', 'opp-2'],
  [/^\/business\/connections\/:id/, 'id', 'google'], [/^\/business\/crews\/:id/, 'id', 'bcrew-1'],
  [/^\/business\/accounts\/:id/, 'id', 'shop-account'], [/^\/ads\/ledger\/:id/, 'id', 'ads-1'],
  [/^\/extensions\/pending\/:id/, 'id', 'pending-1'], [/^\/extensions\/:id/, 'id', 'order-lookup'],
  [/^\/host-activity\/:id/, 'id', 'host-1'], [/^\/social\/mentions\/:id/, 'id', 'mention-1'],
  [/^\/email\/lists\/:id/, 'id', 'list-news'], [/^\/mailboxes\/:name/, 'name', 'owner'], [/^\/automations\/:name/, 'name', 'invoices'], [/^\/demo\/codes\/:name/, 'name', 'friends'],
  [/^\/coordinators\/:name/, 'name', 'ci-bot'], [/^\/claude\/accounts\/:name/, 'name', 'work'], [/^\/repos\/:name/, 'name', 'web'],
  [/^\/presets\/:name/, 'name', 'frugal'], [/^\/mcp\/servers\/:name/, 'name', 'docs-search'],
  [/^\/howtos\/:slug/, 'slug', 'release-web'], [/./, 'repo', 'web'], [/./, 'project', 'web'],
  [/./, 'version', '1'], [/./, 'commentId', 'comment-1'], [/./, 'messageId', 'ticket-1002-m3'], [/./, 'attachmentId', 'attachment-1'],
  [/./, 'channel', 'chat-bot'], [/./, 'senderId', '1001'], [/./, 'chatId', '-42'], [/^\/memory\/:id/, 'id', 'memory-3'],
];

// Seeded records whose ids the stand-in makes as it starts.
export async function worldIds(s) {
  const tasks = (await s.api('GET', '/tasks?archived=include')).json.tasks;
  const done = tasks.find((t) => t.state === 'done' && t.repo === 'web');
  const detail = (await s.api('GET', `/tasks/${done.id}`)).json;
  const chats = (await s.api('GET', '/chats?archived=include')).json.chats;
  const designs = (await s.api('GET', '/designs')).json?.designs ?? [];
  return {
    '/tasks/:id': done.id, '/sessions/:id': done.sessionId ?? done.id, '/chats/:id': chats[0]?.id, '/artifacts/:id': detail.artifacts[0]?.id,
    '/approvals/:id': (await s.api('GET', '/approvals')).json.approvals[0]?.id, '/designs/:id': designs[0]?.id,
  };
}

function paramsFor(op, ids) {
  const params = {};
  const shape = op.params?._zod?.def?.shape ?? {};
  for (const [name, schema] of Object.entries(shape)) {
    const prefix = Object.keys(ids).find((p) => op.path.startsWith(p) && name === 'id');
    const seeded = SEEDED.find(([path, key]) => key === name && path.test(op.path));
    params[name] = prefix ? ids[prefix] : seeded ? seeded[2] : String(minimalValue(schema));
  }
  return params;
}

function queryText(value) {
  const search = new URLSearchParams();
  for (const [key, member] of Object.entries(value ?? {})) {
    if (member !== undefined && member !== null) search.set(key, String(member));
  }
  const text = search.toString();
  return text ? `?${text}` : '';
}

// The parts of the request for one operation: path parameters, query and body.
export function requestParts(name, op, ids, bodies = {}, queries = {}) {
  return {
    params: paramsFor(op, ids),
    query: op.query ? { ...minimalValue(op.query), ...queries[name] } : {},
    body: name in bodies ? bodies[name] : op.body ? minimalValue(op.body) : undefined,
  };
}

// The same request as a method, a path with its query, and a body.
export function requestFor(name, op, ids, bodies = {}, queries = {}) {
  const { params, query, body } = requestParts(name, op, ids, bodies, queries);
  const path = op.path.replace(/:([A-Za-z]+)/g, (_, key) => encodeURIComponent(params[key]));
  return { method: op.method, path: `${path}${queryText(query)}`, body };
}

// Reads first, then changes, then what ends things, then what removes them,
// so an early call does not take away what a later one needs.
const ENDS = /^(engage|cancel|stop|finish|pauseAll|dismiss|reject|approve|decide|withdraw|complete)/;
const REMOVES = /^(delete|remove|revoke|wipe|erase|teardown|logout|signOut|clear)/;
export function callOrder(contract) {
  const rank = ([name, op]) => (op.method === 'GET' ? 0 : REMOVES.test(name) || op.method === 'DELETE' ? 3 : ENDS.test(name) ? 2 : 1);
  // Among removals, what lies under a record goes before the record.
  const depth = (entry) => (rank(entry) === 3 ? entry[1].path.split('/').length : 0);
  return Object.entries(contract).sort((a, b) => rank(a) - rank(b) || depth(b) - depth(a));
}
