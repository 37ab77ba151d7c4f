export type NetworkErrorKind =
  | 'dns'
  | 'refused'
  | 'reset'
  | 'timeout'
  | 'unreachable'
  | 'tls'
  | 'tls_clock'
  | 'tls_name'
  | 'proxy'
  | 'aborted'
  | 'other';

export interface NetworkClassification {
  kind: NetworkErrorKind;
  code: string | null;
  host: string | null;
  cause: string | null;
}

type ErrorLike = Record<string, unknown>;

const MAX_CHAIN = 12;

/** Breadth-first over `cause` and `errors`, each object once, at most 12 of them. */
export function error_chain(failure: unknown): ErrorLike[] {
  const seen = new Set<object>();
  const list: ErrorLike[] = [];
  const queue: unknown[] = [failure];
  while (queue.length > 0 && list.length < MAX_CHAIN) {
    const item = queue.shift();
    if (typeof item !== 'object' || item === null || seen.has(item)) continue;
    seen.add(item);
    const error = item as ErrorLike;
    list.push(error);
    if ('cause' in error && error.cause !== undefined) queue.push(error.cause);
    if (Array.isArray(error.errors)) queue.push(...(error.errors as unknown[]));
  }
  return list;
}

const KIND_TABLE: [NetworkErrorKind, readonly string[]][] = [
  ['dns', ['ENOTFOUND', 'EAI_AGAIN', 'EAI_NONAME', 'EAI_FAIL', 'EAI_NODATA']],
  ['refused', ['ECONNREFUSED']],
  ['reset', ['ECONNRESET', 'EPIPE', 'ECONNABORTED', 'UND_ERR_SOCKET', 'UND_ERR_CLOSED']],
  [
    'timeout',
    [
      'ETIMEDOUT',
      'ESOCKETTIMEDOUT',
      'UND_ERR_CONNECT_TIMEOUT',
      'UND_ERR_HEADERS_TIMEOUT',
      'UND_ERR_BODY_TIMEOUT',
      'TimeoutError',
    ],
  ],
  ['unreachable', ['ENETUNREACH', 'EHOSTUNREACH', 'EADDRNOTAVAIL', 'ENETDOWN', 'EHOSTDOWN']],
  [
    'tls',
    [
      'UNABLE_TO_GET_ISSUER_CERT_LOCALLY',
      'UNABLE_TO_GET_ISSUER_CERT',
      'SELF_SIGNED_CERT_IN_CHAIN',
      'DEPTH_ZERO_SELF_SIGNED_CERT',
      'UNABLE_TO_VERIFY_LEAF_SIGNATURE',
      'CERT_UNTRUSTED',
      'CERT_SIGNATURE_FAILURE',
      'CERT_REJECTED',
    ],
  ],
  ['tls_clock', ['CERT_HAS_EXPIRED', 'CERT_NOT_YET_VALID']],
  ['tls_name', ['ERR_TLS_CERT_ALTNAME_INVALID', 'HOSTNAME_MISMATCH']],
  ['aborted', ['UND_ERR_ABORTED', 'AbortError', 'ABORT_ERR']],
];

/** The kind one error code or error name stands for, if any. */
export function code_kind(code: string): NetworkErrorKind | undefined {
  for (const [kind, codes] of KIND_TABLE) {
    if (codes.includes(code)) return kind;
  }
  if (code.startsWith('ERR_SSL_') || code.startsWith('ERR_TLS_') || code === 'EPROTO') return 'tls';
  return undefined;
}

// Names that decide a kind but are not codes worth showing.
const NAMES_WITHOUT_CODE = new Set(['TimeoutError', 'AbortError']);
const UPPER_CODE = /^[A-Z][A-Z0-9_]*$/;

function host_of(url: string | undefined): string | null {
  if (!url) return null;
  try {
    return new URL(url).host || null;
  } catch {
    return null;
  }
}

export function classify_network_error(failure: unknown, url?: string): NetworkClassification {
  const chain = error_chain(failure);
  let kind: NetworkErrorKind | null = null;
  let code: string | null = null;
  let cause: string | null = null;
  for (const error of chain) {
    for (const text of [error.code, error.name]) {
      if (kind !== null || typeof text !== 'string') continue;
      const found = code_kind(text);
      if (found) {
        kind = found;
        code = NAMES_WITHOUT_CODE.has(text) ? null : text;
      }
    }
    if (code === null && typeof error.code === 'string' && UPPER_CODE.test(error.code)) {
      code = error.code;
    }
    if (typeof error.message === 'string' && error.message.trim() !== '') {
      cause = error.message.trim();
    }
  }
  const joined = chain.map((error) => (typeof error.message === 'string' ? error.message : '')).join(' | ');
  if (/proxy response \(\d+\)/i.test(joined) || (code !== null && /proxy/i.test(code))) {
    kind = 'proxy';
  }
  if (kind === null) {
    if (/certificate|ssl|tls/i.test(joined)) kind = 'tls';
    else if (/timed? ?out/i.test(joined)) kind = 'timeout';
    else if (/aborted/i.test(joined)) kind = 'aborted';
    else kind = 'other';
  }
  return { kind, code, host: host_of(url), cause };
}

const BARE_FAILURES = ['fetch failed', 'failed to fetch', 'load failed'];

/** The middle of the sentence a network failure shows, by its kind. */
export function network_reason(kind: NetworkErrorKind, code: string | null, cause: string | null): string {
  const coded = (text: string) => (code ? `${text} (${code})` : text);
  switch (kind) {
    case 'dns':
      return `${coded('DNS lookup failed')}. Check your internet connection, DNS or proxy settings`;
    case 'refused':
      return `${coded('the connection was refused')}. Nothing answers there, or a firewall or proxy turned it away`;
    case 'reset':
      return `${coded('the connection was cut off')}. A firewall, antivirus, VPN or proxy often does this; try again, or check them`;
    case 'timeout':
      return `${coded('the connection timed out')}. The network is slow or something (a firewall or proxy) is blocking it`;
    case 'unreachable':
      return `${coded('no route to the server')}. This PC looks offline, or a VPN or IPv6 route is broken`;
    case 'tls':
      return `${coded('the TLS certificate was rejected')}. Something on this PC or network (antivirus, firewall or a company proxy) is intercepting HTTPS; Vantrel trusts the system's certificates, so add its certificate there or turn HTTPS scanning off for this site`;
    case 'tls_clock':
      return `${coded('the TLS certificate is expired or not yet valid')}. Check this PC's date, time and time zone`;
    case 'tls_name':
      return `${coded('the TLS certificate is for another site')}. Something (a proxy, captive portal or DNS filter) is redirecting the connection`;
    case 'proxy':
      return `the proxy refused the connection${cause ? ` (${cause})` : ''}. Check HTTPS_PROXY and the proxy's login`;
    case 'aborted':
      return 'the request was cancelled';
    case 'other':
      if (cause && !BARE_FAILURES.includes(cause.toLowerCase())) return coded(cause);
      return coded('the connection failed for an unknown reason');
  }
}

const LOOPBACK_HOST = /^(?:127\.\d+\.\d+\.\d+|localhost|\[::1\]|::1)(?::\d+)?$/i;

export function network_error_text(failure: unknown, url?: string): string {
  return sentence_for(classify_network_error(failure, url));
}

export function sentence_for({ kind, code, host, cause }: NetworkClassification): string {
  if (host !== null && kind === 'refused' && LOOPBACK_HOST.test(host)) {
    return `Vantrel isn't running: nothing answers on ${host}. Open the Vantrel app, or start it with: vantrel serve`;
  }
  return `Couldn't reach ${host ?? 'the server'}: ${network_reason(kind, code, cause)}.`;
}

const BROWSER_FAILURE = /fetch failed|failed to fetch|load failed|networkerror when attempting/i;

/** Whether a thrown fetch failure means nothing usable answered (as opposed to a bug or a cancel). */
export function is_network_failure(failure: unknown): boolean {
  if (typeof failure !== 'object' || failure === null) return false;
  const { name, message } = failure as ErrorLike;
  if (name === 'TypeError' && typeof message === 'string' && BROWSER_FAILURE.test(message)) return true;
  if (name === 'TimeoutError') return true;
  const { kind } = classify_network_error(failure);
  return kind !== 'other' && kind !== 'aborted';
}
