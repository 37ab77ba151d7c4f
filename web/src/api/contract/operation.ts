import { z } from 'zod';
import { idSchema } from '../records/common';

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'DELETE';

/** One entry of the contract: how to call an operation and what its 2xx reply must look like. */
export interface ApiOperation {
  readonly method: HttpMethod;
  /** Below "/api/v1"; a ":name" segment is a path parameter. */
  readonly path: string;
  readonly summary: string;
  readonly params?: z.ZodType;
  /** Query values travel as texts; the schema converts what it reads. */
  readonly query?: z.ZodType;
  readonly body?: z.ZodType;
  readonly response: z.ZodType;
  /** The reply is the stored content itself, not JSON. */
  readonly raw?: true;
  /** The largest request body in bytes the Supervisor takes for this operation. */
  readonly bodyLimit?: number;
}

/** Keeps each entry's literal type, so a reply's type follows from its operation. */
export function op<const T extends ApiOperation>(operation: T): T {
  return operation;
}

export type OperationReply<T extends ApiOperation> = z.output<T['response']>;

export const idParams = z.object({ id: idSchema });

/** Path parameters that are all plain ids. */
export function ids<const K extends string>(...names: K[]) {
  const shape = Object.fromEntries(names.map((name) => [name, idSchema])) as Record<K, typeof idSchema>;
  return z.object(shape);
}

/** An integer read from its query text. */
export function queryInt(min: number, max: number) {
  return z.coerce.number().int().min(min).max(max);
}

export const queryBool = z.enum(['true', 'false']);
export const archivedQuery = z.enum(['exclude', 'only', 'include']);

/** `since` and `limit` of the paged event and audit listings. */
export const pageQuery = z.object({
  since: queryInt(0, Number.MAX_SAFE_INTEGER).default(0),
  limit: queryInt(1, 5000).default(1000),
});

function known_time_zone(tz: string): boolean {
  try {
    new Intl.DateTimeFormat('en', { timeZone: tz });
    return true;
  } catch {
    return false;
  }
}

/** An IANA time zone name the runtime knows. */
export const timeZoneQuery = z.string().min(1).max(64).refine(known_time_zone, { message: 'Unknown time zone' });
