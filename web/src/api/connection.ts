/** Where the Supervisor API is reached and with which bearer token. */
export interface ApiConnection {
  /** Scheme, host and port, without the "/api/v1" prefix. */
  baseUrl: string;
  token: string;
}

/** Inside the shell the loopback server swaps this placeholder for the real token. */
export const PROXY_TOKEN = 'via-proxy';

function is_connection(value: unknown): value is ApiConnection {
  if (typeof value !== 'object' || value === null) return false;
  const { baseUrl, token } = value as Record<string, unknown>;
  return typeof baseUrl === 'string' && typeof token === 'string';
}

/**
 * A host page may point the app at a Supervisor directly through
 * `__VANTREL_CONNECTION__`; the desktop shell never does, so its windows talk
 * to their own loopback origin.
 */
export function connection_info(): ApiConnection {
  const given = (globalThis as { __VANTREL_CONNECTION__?: unknown }).__VANTREL_CONNECTION__;
  if (is_connection(given)) return { baseUrl: given.baseUrl, token: given.token };
  return { baseUrl: globalThis.location?.origin ?? '', token: PROXY_TOKEN };
}
