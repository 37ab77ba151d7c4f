import type { z } from 'zod';
import type { ApiContract, ApiOperation, OperationName, OperationReply } from '../contract';
import type { PathParams, QueryValues } from '../request';

export interface CallArgs {
  params?: PathParams;
  query?: QueryValues;
  body?: unknown;
}

export interface ApiCaller {
  call<Op extends ApiOperation>(operation: Op, args?: CallArgs): Promise<OperationReply<Op>>;
  bytes(operation: ApiOperation, args?: Omit<CallArgs, 'body'>): Promise<Uint8Array>;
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
