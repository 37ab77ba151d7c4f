import { describe, expect, it } from 'vitest';
import { make_api_client } from '../client';
import { ApiContract, type ApiOperation } from '../contract';
import { EXPECTED_OPERATIONS } from '../contract/operations.fixture';
import { METHOD_ALIASES } from './types';

// Every named method is called once with plain stand-in arguments, and the
// request it sends is compared with its operation's method and path.

const CORE = new Set(['connection', 'baseUrl', 'subscribe', 'call', 'bytes']);

function recording_client() {
  const sent: { method: string; url: string }[] = [];
  const client = make_api_client({ baseUrl: 'http://127.0.0.1:9', token: 't' }, async (url, init) => {
    sent.push({ method: String(init.method), url });
    return new Response('{}', { status: 200, headers: { 'content-type': 'application/json' } });
  });
  return { client: client as unknown as Record<string, unknown>, sent };
}

const operation_of = (method: string) => METHOD_ALIASES[method] ?? method;
// Methods that read their argument before sending.
const EXTRA_ARGS: Readonly<Record<string, unknown[]>> = { dismissInbox: [[]], restoreInbox: ['all'] };
const path_params = (path: string) => [...path.matchAll(/:(\w+)/g)].map((m) => m[1]!);

// One client for all the methods: it keeps no state beyond its connection, and building one
// (over 400 methods) took longer than a call, about 16 s of the file's run.
const shared = recording_client();

async function request_of(method: string) {
  const { client, sent } = shared;
  sent.length = 0;
  const op = (ApiContract as Record<string, ApiOperation>)[operation_of(method)]!;
  const values = path_params(op.path).map((_, i) => `v${i}`);
  const fn = client[method] as (...args: unknown[]) => Promise<unknown>;
  await fn(...values, ...(EXTRA_ARGS[method] ?? [])).catch(() => undefined);
  const expected = values.reduce((path, value, i) => path.replace(`:${path_params(op.path)[i]}`, value), op.path);
  return { sent, expected, op };
}

describe('the named methods', () => {
  const { client } = recording_client();
  const methods = Object.keys(client).filter((name) => !CORE.has(name) && typeof client[name] === 'function');

  it('exist for every operation the page calls', () => {
    const named = new Set(methods.map(operation_of));
    const called = Object.values(EXPECTED_OPERATIONS)
      .flat()
      .filter(([, , , , isCalled]) => isCalled)
      .map(([name]) => name);
    expect(called.filter((name) => !named.has(name))).toEqual([]);
  });

  it('each carry the name of an operation of the contract', () => {
    expect(methods.filter((name) => !(operation_of(name) in ApiContract))).toEqual([]);
  });

  it.each(methods)('%s sends its operation with the path parameters first, in path order', async (method) => {
    const { sent, expected, op } = await request_of(method);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.method).toBe(op.method);
    expect(new URL(sent[0]!.url).pathname).toBe(`/api/v1${expected}`);
  });
});

describe('methods that shape their request from plain arguments', () => {
  function capture() {
    const bodies: unknown[] = [];
    const urls: string[] = [];
    const client = make_api_client({ baseUrl: 'http://127.0.0.1:9', token: 't' }, async (url, init) => {
      urls.push(url);
      bodies.push(init.body === undefined ? undefined : JSON.parse(String(init.body)));
      return new Response('{}', { status: 200 });
    });
    return { client, bodies, urls };
  }

  it.each([
    ['pauseAllAds', ['shop'], { project: 'shop', confirm: true }],
    ['resumeAds', ['shop'], { project: 'shop' }],
    ['optimizeAds', ['shop'], { project: 'shop' }],
    ['optimizeAds', ['shop', { dryRun: true }], { project: 'shop', dryRun: true }],
    ['setMemoryAutoAccept', ['shop', true], { project: 'shop', autoAccept: true }],
    ['refreshCodeIndex', ['shop'], { force: false }],
    ['cloneNamedWorker', ['w'], {}],
    ['cloneNamedWorker', ['w', 'Ada'], { name: 'Ada' }],
    ['probeEndpoint', ['http://h:1'], { url: 'http://h:1' }],
    ['openHostBrowser', [], {}],
    ['editTicketReply', ['t', 'm', 'Hello'], { text: 'Hello' }],
    ['submitClaudeAccountCode', ['acct', 'l1', 'c0de'], { code: 'c0de' }],
    ['lendTool', ['shop', '/opt/sdk'], { path: '/opt/sdk' }],
  ] as const)('%s %j sends %j', async (method, args, body) => {
    const { client, bodies } = capture();
    await (client as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[method]!(...args).catch(
      () => undefined,
    );
    expect(bodies).toEqual([body]);
  });

  it('puts the search text and the options in the code search query', async () => {
    const { client, urls } = capture();
    await client.searchCodeIndex('shop', 'parse', { limit: 5 }).catch(() => undefined);
    expect(urls[0]).toBe('http://127.0.0.1:9/api/v1/repos/shop/index/search?q=parse&limit=5');
  });
});
