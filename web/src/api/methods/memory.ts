import { ApiContract as ops } from '../contract';
import type { ApiCaller } from './types';

/** Named calls of the memory area, one per operation the page uses. */
export function memory_methods(c: ApiCaller) {
  return {
    listMemory: () => c.call(ops.listMemory),
    getHowto: (slug: string) => c.call(ops.getHowto, { params: { slug } }),
  };
}
