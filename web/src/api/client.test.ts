import { describe, expect, it, vi } from 'vitest';
import { ZodError } from 'zod';
import { artifact_url } from './artifact-url';
import { make_api_client, type FetchLike } from './client';
import { ApiContract } from './contract';
import { ApiError, NetworkError } from './errors';
import { lazy_area } from './methods/types';
import { build_query } from './request';

type Sent = { url: string; init: RequestInit };

function fake_fetch(reply: () => Response | Promise<Response>) {
  const sent: Sent[] = [];
  const fetch: FetchLike = vi.fn(async (url: string, init: RequestInit) => {
    sent.push({ url, init });
    return reply();
  });
  return { fetch, sent };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'content-type': 'application/json' } });

function client_with(reply: () => Response | Promise<Response>, baseUrl = 'http://127.0.0.1:4000') {
  const fake = fake_fetch(reply);
  return { client: make_api_client({ baseUrl, token: 'via-proxy' }, fake.fetch), sent: fake.sent };
}

describe('building a request', () => {
  it('strips every trailing "/" of the base URL and encodes path parameters', async () => {
    const { client, sent } = client_with(() => json({ ok: true, version: '1.0.0' }), 'http://host:1///');
    await client.call(ApiContract.getTask, { params: { id: 'a/b c' } }).catch(() => undefined);
    expect(sent[0]?.url).toBe('http://host:1/api/v1/tasks/a%2Fb%20c');
  });

  it('refuses a call with a missing path parameter before sending anything', async () => {
    const { client, sent } = client_with(() => json({}));
    await expect(client.call(ApiContract.getTask, { params: {} })).rejects.toThrow('Missing path parameter "id"');
    expect(sent).toHaveLength(0);
  });

  it.each([
    [{ state: undefined, archived: false }, '?archived=false'],
    [{}, ''],
    [{ a: undefined }, ''],
    [{ q: 'a b&c', n: 3, none: null, on: true }, '?q=a+b%26c&n=3&none=null&on=true'],
  ])('writes the query %j as "%s"', (query, text) => {
    expect(build_query(query)).toBe(text);
  });

  it('sends the placeholder bearer token and a content type only with a body', async () => {
    const { client, sent } = client_with(() => json({ ok: true, version: '1' }));
    await client.health();
    await client.call(ApiContract.setSecret, { params: { name: 'gh' }, body: { value: 'x' } }).catch(() => undefined);
    expect(sent[0]?.init).toEqual({ method: 'GET', headers: { authorization: 'Bearer via-proxy' }, signal: expect.any(AbortSignal) });
    expect(sent[1]?.init).toEqual({
      signal: expect.any(AbortSignal),
      method: 'PUT',
      headers: { authorization: 'Bearer via-proxy', 'content-type': 'application/json' },
      body: '{"value":"x"}',
    });
  });
});

describe('named methods', () => {
  it.each([
    ['listTasks', (c: ReturnType<typeof make_api_client>) => c.listTasks(undefined, 'include'), 'GET', '/tasks?archived=include', undefined],
    ['getHardware without refresh', (c) => c.getHardware(), 'GET', '/hardware', undefined],
    ['getHardware with refresh', (c) => c.getHardware(true), 'GET', '/hardware?refresh=true', undefined],
    ['steerTask without when', (c) => c.steerTask('t1', 'go on'), 'POST', '/tasks/t1/steer', { message: 'go on' }],
    ['steerTask with when', (c) => c.steerTask('t1', 'go on', { when: 'after' }), 'POST', '/tasks/t1/steer', { message: 'go on', when: 'after' }],
    ['setSessionBypass without web', (c) => c.setSessionBypass('s', true), 'PUT', '/sessions/s/bypass', { on: true }],
    ['restoreInbox all', (c) => c.restoreInbox('all'), 'POST', '/inbox/restore', { all: true }],
    ['dismissInbox', (c) => c.dismissInbox([{ taskId: 't' }]), 'POST', '/inbox/dismiss', { items: [{ taskId: 't' }] }],
    ['updateImages without source', (c) => c.updateImages(), 'POST', '/images/update', {}],
    ['openWeb', (c) => c.openWeb('t1'), 'POST', '/tasks/t1/web/open', { confirm: true }],
    ['pauseWorker by slot', (c) => c.pauseWorker(3), 'POST', '/workers/3/pause', undefined],
    [
      'listAutomationRuns',
      (c) => c.listAutomationRuns({ automation: 'inbox', all: true, limit: 100 }),
      'GET',
      '/automations/runs?automation=inbox&all=true&limit=100',
      undefined,
    ],
    ['sessionGoal', (c) => c.sessionGoal('s'), 'GET', '/sessions/s/goal', undefined],
  ] as [string, (c: ReturnType<typeof make_api_client>) => Promise<unknown>, string, string, unknown][])(
    '%s',
    async (_name, run, method, path, body) => {
      const { client, sent } = client_with(() => json({}));
      await run(client).catch(() => undefined);
      expect(sent[0]?.init.method).toBe(method);
      expect(sent[0]?.url).toBe(`http://127.0.0.1:4000/api/v1${path}`);
      expect(sent[0]?.init.body === undefined ? undefined : JSON.parse(String(sent[0].init.body))).toEqual(body);
    },
  );
});

describe('replies', () => {
  it('validates a reply, dropping members the schema does not name', async () => {
    const { client } = client_with(() => json({ ok: true, version: '2.0.0', extra: 1 }));
    await expect(client.health()).resolves.toEqual({ ok: true, version: '2.0.0' });
  });

  it('rejects a reply that breaks its schema with the validation error itself', async () => {
    const { client } = client_with(() => json({ ok: false, version: '2.0.0' }));
    await expect(client.health()).rejects.toBeInstanceOf(ZodError);
  });

  it('reads a raw operation as text and bytes as bytes', async () => {
    const { client } = client_with(() => new Response('plain \u00e9'));
    await expect(client.artifactContent('a1')).resolves.toBe('plain \u00e9');
    const bytes = await client.artifactBytes('a1');
    expect([...bytes]).toEqual([...new TextEncoder().encode('plain \u00e9')]);
  });

  it('sends no content type and no body when fetching bytes', async () => {
    const { client, sent } = client_with(() => new Response('zip'));
    await client.taskFilesZip('t1', { origin: 'changed' });
    expect(sent[0]?.url).toBe('http://127.0.0.1:4000/api/v1/tasks/t1/files.zip?origin=changed');
    expect(sent[0]?.init).toEqual({ method: 'GET', headers: { authorization: 'Bearer via-proxy' }, signal: expect.any(AbortSignal) });
  });

  it('rejects a 2xx body that is not JSON for a JSON operation, unwrapped', async () => {
    const { client } = client_with(() => new Response('<html>'));
    await expect(client.health()).rejects.toBeInstanceOf(SyntaxError);
  });
});

describe('error replies', () => {
  it.each([
    ['a well-formed error reply', () => json({ error: 'not_found', message: 'No such task' }, 404), 404, 'not_found', 'No such task'],
    ['plain text', () => new Response('boom', { status: 500 }), 500, 'http_error', 'boom'],
    ['an empty body', () => new Response('', { status: 502, statusText: 'Bad Gateway' }), 502, 'http_error', 'Bad Gateway'],
    ['JSON that is not an error reply', () => json({ error: 1 }, 400), 400, 'http_error', '{"error":1}'],
  ])('turns %s into an ApiError', async (_case, reply, status, code, message) => {
    const { client } = client_with(reply);
    const error = await client.getTask('t1').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: 'ApiError', status, code, message });
    expect(error).not.toHaveProperty('details');
  });

  it('keeps the details an error reply carries', async () => {
    const { client } = client_with(() => json({ error: 'invalid', message: 'Bad', details: { field: 'prompt' } }, 400));
    await expect(client.getTask('t1')).rejects.toMatchObject({ details: { field: 'prompt' } });
  });
});

describe('network failures', () => {
  const refused = () => Object.assign(new TypeError('fetch failed'), { cause: Object.assign(new Error('connect ECONNREFUSED'), { code: 'ECONNREFUSED' }) });

  it('says the app is not running when the loopback server refuses', async () => {
    const { client } = client_with(() => Promise.reject(refused()));
    const error = await client.health().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NetworkError);
    expect(error).toMatchObject({
      name: 'NetworkError',
      kind: 'refused',
      code: 'ECONNREFUSED',
      host: '127.0.0.1:4000',
      message: "Vantrel isn't running: nothing answers on 127.0.0.1:4000. Open the Vantrel app, or start it with: vantrel serve",
    });
  });

  it('passes an aborted request through unchanged', async () => {
    const abort = new DOMException('The operation was aborted.', 'AbortError');
    const { client } = client_with(() => Promise.reject(abort));
    await expect(client.health()).rejects.toBe(abort);
  });

  it('passes a programming error through unchanged', async () => {
    const bug = new RangeError('oops');
    const { client } = client_with(() => Promise.reject(bug));
    await expect(client.health()).rejects.toBe(bug);
  });
});

describe('a Supervisor that stops answering', () => {
  // A fetch that answers only when told to, and gives up when its signal fires, as the platform's does.
  function held_fetch() {
    const held: { url: string; answer: (r: Response) => void }[] = [];
    const fetch: FetchLike = (url, init) =>
      new Promise<Response>((resolve, reject) => {
        held.push({ url, answer: resolve });
        init.signal?.addEventListener('abort', () => reject(init.signal!.reason));
      });
    return { fetch, held };
  }
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('gives up on a call after its deadline with a timeout the user can read', async () => {
    vi.useFakeTimers();
    try {
      const { fetch } = held_fetch();
      const client = make_api_client({ baseUrl: 'http://127.0.0.1:4000', token: 'via-proxy' }, fetch, 15_000);
      const failed = client.health().catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(15_000);
      const error = await failed;
      expect(error).toBeInstanceOf(NetworkError);
      expect(error).toMatchObject({ kind: 'timeout', host: '127.0.0.1:4000' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('gives up on a reply whose body stalls, but lets a download take its time once it has begun', async () => {
    vi.useFakeTimers();
    try {
      // as the platform does, an abort errors a body still being read
      const stalled = (signal: AbortSignal) => new Response(new ReadableStream({ start: (c) => {
        c.enqueue(new TextEncoder().encode('{"ok":'));
        signal.addEventListener('abort', () => c.error(signal.reason));
      } }), { status: 200 });
      const trickle = new ReadableStream<Uint8Array>({ start: (c) => {
        c.enqueue(new Uint8Array([1]));
        setTimeout(() => {
          c.enqueue(new Uint8Array([2]));
          c.close();
        }, 60_000);
      } });
      let n = 0;
      const fetch: FetchLike = (_url, init) => {
        n += 1;
        if (n === 1) return Promise.resolve(stalled(init.signal!));
        return Promise.resolve(new Response(trickle, { status: 200 }));
      };
      const client = make_api_client({ baseUrl: 'http://127.0.0.1:4000', token: 'via-proxy' }, fetch, 15_000);
      const call = client.health().catch((e: unknown) => e);
      await vi.advanceTimersByTimeAsync(15_000);
      expect(await call).toMatchObject({ name: 'NetworkError', kind: 'timeout' });
      const download = client.artifactBytes('a1');
      await vi.advanceTimersByTimeAsync(60_000);
      expect([...(await download)]).toEqual([1, 2]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps at most four calls in flight and sends the rest in order as slots free up', async () => {
    const { fetch, held } = held_fetch();
    const client = make_api_client({ baseUrl: 'http://127.0.0.1:4000', token: 'via-proxy' }, fetch);
    const calls = ['t1', 't2', 't3', 't4', 't5', 't6'].map((id) => client.getTask(id).catch(() => undefined));
    await flush();
    expect(held.map((h) => h.url.split('/').pop())).toEqual(['t1', 't2', 't3', 't4']);
    held[1]!.answer(json({}, 500));
    await flush();
    await flush();
    expect(held.map((h) => h.url.split('/').pop())).toEqual(['t1', 't2', 't3', 't4', 't5']);
    held[0]!.answer(json({}, 500));
    await flush();
    await flush();
    expect(held).toHaveLength(6);
    for (const h of held.slice(2)) h.answer(json({}, 500));
    await Promise.all(calls);
  });
});

describe('an area whose schemas come in a chunk', () => {
  const health = { health: ApiContract.health };

  it('sends nothing while the chunk fails, and fetches it again with the next call', async () => {
    const load = vi.fn<() => Promise<typeof health>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch dynamically imported module'))
      .mockResolvedValue(health);
    const ops = lazy_area(load);
    const { client, sent } = client_with(() => json({ ok: true, version: '1' }));
    await expect(client.call(ops.health)).rejects.toThrow('dynamically imported module');
    expect(sent).toHaveLength(0);
    await expect(client.call(ops.health)).resolves.toEqual({ ok: true, version: '1' });
    await client.call(ops.health);
    expect(load).toHaveBeenCalledTimes(2);
    expect(sent).toHaveLength(2);
  });

  it('sends calls of areas already there in the order they were made, whichever area came last', async () => {
    let slow: (v: typeof health) => void = () => {};
    const late = lazy_area(() => new Promise<typeof health>((resolve) => (slow = resolve)));
    const early = lazy_area(async () => health);
    const { client, sent } = client_with(() => json({ ok: true, version: '1' }));
    const both = Promise.all([late.health.load(), early.health.load()]);
    slow(health);
    await both;
    const calls = [client.call(late.health, { query: { n: 1 } }), client.call(early.health, { query: { n: 2 } }), client.call(late.health, { query: { n: 3 } })];
    // on their way before anything was awaited
    expect(sent.map((s) => s.url.split('=').pop())).toEqual(['1', '2', '3']);
    await Promise.all(calls);
  });

  it('fails a call to an operation the module lacks by its name', async () => {
    const ops = lazy_area(async () => health as Record<string, typeof ApiContract.health>);
    const { client, sent } = client_with(() => json({}));
    await expect(client.call(ops.getHealth!)).rejects.toThrow('The contract has no operation getHealth');
    expect(sent).toHaveLength(0);
  });
});

describe('artifact_url', () => {
  it('links to the content through the proxy, encoding the id', () => {
    expect(artifact_url('a b', { baseUrl: 'http://127.0.0.1:9', token: 'via-proxy' })).toBe(
      'http://127.0.0.1:9/api/v1/artifacts/a%20b/content',
    );
  });

  it('gives nothing when a real token would have to travel', () => {
    expect(artifact_url('a', { baseUrl: 'http://127.0.0.1:9', token: 'secret' })).toBeUndefined();
  });
});
