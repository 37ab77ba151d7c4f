import { describe, expect, it } from 'vitest';
import {
  classify_network_error,
  error_chain,
  is_network_failure,
  network_error_text,
} from './network-errors';

const coded = (code: string, message = `failed: ${code}`) => Object.assign(new Error(message), { code });
const wrapped = (cause: unknown) => Object.assign(new TypeError('fetch failed'), { cause });

describe('error_chain', () => {
  it('walks causes and aggregated errors breadth first', () => {
    const a = new Error('a');
    const b = new Error('b');
    const c = new Error('c', { cause: b });
    const top = Object.assign(new Error('top', { cause: c }), { errors: [a] });
    expect(error_chain(top).map((e) => e.message)).toEqual(['top', 'c', 'a', 'b']);
  });

  it('stops after 12 objects and never loops on a cause that points back', () => {
    let deep: Error = new Error('0');
    for (let i = 1; i < 20; i += 1) deep = new Error(String(i), { cause: deep });
    expect(error_chain(deep)).toHaveLength(12);
    const loop = new Error('loop');
    (loop as { cause?: unknown }).cause = new Error('back', { cause: loop });
    expect(error_chain(loop)).toHaveLength(2);
  });
});

describe('classify_network_error', () => {
  it.each([
    ['a refused connection', wrapped(coded('ECONNREFUSED')), 'refused', 'ECONNREFUSED'],
    ['a DNS failure', wrapped(coded('ENOTFOUND')), 'dns', 'ENOTFOUND'],
    ['an expired certificate', wrapped(coded('CERT_HAS_EXPIRED')), 'tls_clock', 'CERT_HAS_EXPIRED'],
    ['an SSL code by pattern', wrapped(coded('ERR_SSL_WRONG_VERSION_NUMBER')), 'tls', 'ERR_SSL_WRONG_VERSION_NUMBER'],
    ['a failure named TimeoutError', Object.assign(new Error('slow'), { name: 'TimeoutError' }), 'timeout', null],
    ['an unknown upper-case code', wrapped(coded('E_WEIRD')), 'other', 'E_WEIRD'],
    ['a proxy refusal after a code set another kind', wrapped(coded('ECONNRESET', 'Proxy response (407) from proxy')), 'proxy', 'ECONNRESET'],
    ['a certificate word in a message', new Error('self signed certificate in chain'), 'tls', null],
    ['"timed out" in a message', new Error('request timed out'), 'timeout', null],
    ['a bare "Load failed"', new TypeError('Load failed'), 'other', null],
  ])('reads %s', (_case, failure, kind, code) => {
    expect(classify_network_error(failure, 'http://example.test/x')).toMatchObject({ kind, code });
  });

  it('takes the host with its port, and nothing for a URL that does not parse', () => {
    expect(classify_network_error(new Error('x'), 'http://[::1]:8080/a').host).toBe('[::1]:8080');
    expect(classify_network_error(new Error('x'), 'not a url').host).toBeNull();
  });

  it('keeps the last non-blank message in walk order as the cause', () => {
    const failure = wrapped(Object.assign(new Error('  socket hang up  '), { cause: new Error('   ') }));
    expect(classify_network_error(failure).cause).toBe('socket hang up');
  });
});

describe('network_error_text', () => {
  it.each([
    [
      'refused on a loopback host',
      wrapped(coded('ECONNREFUSED')),
      'http://localhost:4000/api',
      "Vantrel isn't running: nothing answers on localhost:4000. Open the Vantrel app, or start it with: vantrel serve",
    ],
    [
      'refused elsewhere',
      wrapped(coded('ECONNREFUSED')),
      'http://10.0.0.2:4000/api',
      "Couldn't reach 10.0.0.2:4000: the connection was refused (ECONNREFUSED). Nothing answers there, or a firewall or proxy turned it away.",
    ],
    [
      'a bare failure',
      new TypeError('Load failed'),
      'http://example.test/',
      "Couldn't reach example.test: the connection failed for an unknown reason.",
    ],
    [
      'an unknown cause without a URL',
      new Error('socket closed by peer'),
      undefined,
      "Couldn't reach the server: socket closed by peer.",
    ],
    [
      'a proxy refusal',
      new Error('Proxy response (407)'),
      'https://example.test/',
      "Couldn't reach example.test: the proxy refused the connection (Proxy response (407)). Check HTTPS_PROXY and the proxy's login.",
    ],
  ])('for %s', (_case, failure, url, text) => {
    expect(network_error_text(failure, url)).toBe(text);
  });
});

describe('is_network_failure', () => {
  it.each([
    ['a browser "Failed to fetch"', new TypeError('Failed to fetch'), true],
    ['a Firefox NetworkError', new TypeError('NetworkError when attempting to fetch resource.'), true],
    ['a coded cause', wrapped(coded('ECONNRESET')), true],
    ['a cancelled request', new DOMException('aborted', 'AbortError'), false],
    ['a TypeError from a bug', new TypeError('x is not a function'), false],
    ['a thrown text', 'fetch failed', false],
  ])('%s → %s', (_case, failure, expected) => {
    expect(is_network_failure(failure)).toBe(expected);
  });
});
