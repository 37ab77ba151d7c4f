import { safe_decode } from '../../model/text/safe-decode';

/** The task id a location hash shows, or null. */
export function route_task_id(hash: string): string | null {
  const id = /^#\/tasks\/([^/?#]+)/.exec(hash)?.[1];
  return id ? safe_decode(id) : null;
}
