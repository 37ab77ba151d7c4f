import { vi } from 'vitest';

export interface Sent {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Reply = { status?: number; body?: unknown; text?: string } | Error;

/**
 * Puts a shell into the page (or takes it away) and answers its endpoints
 * from a table keyed "METHOD /path"; every request is recorded.
 */
export function fake_shell(replies: Record<string, Reply | (() => Reply)> = {}, present = true) {
  const sent: Sent[] = [];
  if (present) vi.stubGlobal('__VANTREL_SHELL__', Object.freeze({ version: '0.3.18', target: 'linux' }));
  const fetch = vi.fn(async (url: string, init: RequestInit = {}) => {
    const method = init.method ?? 'GET';
    const headers = (init.headers ?? {}) as Record<string, string>;
    sent.push({ method, url, headers, body: init.body === undefined ? undefined : JSON.parse(String(init.body)) });
    const path = url.replace('/__vantrel/shell', '');
    const entry = replies[`${method} ${path}`];
    const reply = typeof entry === 'function' ? entry() : entry;
    if (reply instanceof Error) throw reply;
    if (!reply) return new Response(JSON.stringify({ error: 'not_found', message: 'No such endpoint' }), { status: 404 });
    const text = reply.text ?? JSON.stringify(reply.body ?? {});
    const status = reply.status ?? 200;
    return new Response(status === 204 ? null : text, { status });
  });
  vi.stubGlobal('fetch', fetch);
  return { sent, fetch };
}
