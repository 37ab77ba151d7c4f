import { ApiContract as ops } from '../contract';
import type { ApiCaller } from './types';

/** Named calls of the extensions area, one per operation the page uses. */
export function extensions_methods(c: ApiCaller) {
  return {
    listMcpServers: (repo?: string) => c.call(ops.listMcpServers, { query: { repo } }),
  };
}
