import { connection_info, PROXY_TOKEN, type ApiConnection } from './connection';

/**
 * A direct link to an artifact's bytes, usable as an image source or link only
 * behind the loopback proxy, where the window's cookie admits the request. With
 * a real token a plain link could not authenticate, so there is none.
 */
export function artifact_url(id: string, connection: ApiConnection = connection_info()): string | undefined {
  if (connection.token !== PROXY_TOKEN) return undefined;
  const base = connection.baseUrl.replace(/\/+$/, '');
  return `${base}/api/v1/artifacts/${encodeURIComponent(id)}/content`;
}
