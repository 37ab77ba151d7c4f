import type { z } from 'zod';
import type { ApiContract, ApiOperation, OperationName, OperationReply } from '../contract';
import type { PathParams, QueryValues } from '../request';

export interface CallArgs {
  params?: PathParams;
  query?: QueryValues;
  body?: unknown;
}

/**
 * An operation of an area whose contract module (its schemas) is a chunk of
 * its own, fetched with the area's first call.
 */
export interface LazyOperation<Op extends ApiOperation> {
  load(): Promise<Op>;
  /** the operation at once when its area is already there, so a call keeps its place in line */
  loaded?(): Op | undefined;
}

export interface ApiCaller {
  call<Op extends ApiOperation>(operation: Op | LazyOperation<Op>, args?: CallArgs): Promise<OperationReply<Op>>;
  bytes(operation: ApiOperation | LazyOperation<ApiOperation>, args?: Omit<CallArgs, 'body'>): Promise<Uint8Array>;
}

export type LazyArea<T extends Record<string, ApiOperation>> = { readonly [K in keyof T]: LazyOperation<T[K]> };

/**
 * The operations of an area, each loaded with the area's module on first use.
 * A module that fails to arrive fails that call; the next call fetches it again.
 */
export function lazy_area<T extends Record<string, ApiOperation>>(load: () => Promise<T>): LazyArea<T> {
  let pending: Promise<T> | null = null;
  let arrived: T | null = null;
  const area = () =>
    (pending ??= load().then(
      (operations) => (arrived = operations),
      (failure: unknown) => {
        pending = null;
        throw failure;
      },
    ));
  const made = new Map<string, LazyOperation<ApiOperation>>();
  return new Proxy({} as LazyArea<T>, {
    get(_, name) {
      if (typeof name !== 'string') return undefined;
      let operation = made.get(name);
      if (!operation) {
        operation = {
          load: async () => {
            const found = (await area())[name];
            if (!found) throw new Error(`The contract has no operation ${name}`);
            return found;
          },
          loaded: () => arrived?.[name],
        };
        made.set(name, operation);
      }
      return operation;
    },
  });
}

export function is_lazy<Op extends ApiOperation>(operation: Op | LazyOperation<Op>): operation is LazyOperation<Op> {
  return typeof (operation as Partial<LazyOperation<Op>>).load === 'function';
}

/** The body an operation takes, as the caller writes it (defaults may be left out). */
export type Body<N extends OperationName> = ApiContract[N] extends { body: infer B extends z.ZodType }
  ? z.input<B>
  : never;

/** The query an operation takes; numeric members are converted to text on the way out. */
export type Query<N extends OperationName> = ApiContract[N] extends { query: infer Q extends z.ZodType }
  ? z.input<Q>
  : never;

export function pick<T extends object, K extends keyof T>(value: T, ...keys: K[]): Pick<T, K> {
  const out = {} as Pick<T, K>;
  for (const key of keys) out[key] = value[key];
  return out;
}

/** Named methods whose operation carries another name. */
export const METHOD_ALIASES: Readonly<Record<string, string>> = {
  sessionGoal: 'getSessionGoal',
  sessionLoops: 'listSessionLoops',
  artifactContent: 'getArtifactContent',
  artifactBytes: 'getArtifactContent',
  chatFileBytes: 'getChatFile',
  taskFilesZip: 'getFilesZip',
  ticketAttachment: 'getTicketAttachment',
};
