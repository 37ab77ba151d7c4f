import type { ApiOperation, OperationReply } from './contract';
import { connection_info, type ApiConnection } from './connection';
import { toApiError, wrap_fetch_failure } from './errors';
import { subscribe_events, type EventSubscription, type SubscribeOptions } from './events/subscribe';
import { accounts_methods } from './methods/accounts';
import { ads_methods } from './methods/ads';
import { approvals_methods } from './methods/approvals';
import { automations_methods } from './methods/automations';
import { builds_methods } from './methods/builds';
import { business_methods } from './methods/business';
import { chats_methods } from './methods/chats';
import { commerce_methods } from './methods/commerce';
import { designs_methods } from './methods/designs';
import { devices_methods } from './methods/devices';
import { extensions_methods } from './methods/extensions';
import { memory_methods } from './methods/memory';
import { models_methods } from './methods/models';
import { projects_methods } from './methods/projects';
import { repos_methods } from './methods/repos';
import { sessions_methods } from './methods/sessions';
import { sharing_methods } from './methods/sharing';
import { system_methods } from './methods/system';
import { tasks_methods } from './methods/tasks';
import { tickets_methods } from './methods/tickets';
import { is_lazy, type ApiCaller, type CallArgs, type LazyOperation } from './methods/types';
import { workers_methods } from './methods/workers';
import { build_path, build_query } from './request';
import { CALL_DEADLINE_MS, CallGate, deadline_signal } from './in-flight';

export type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

interface ApiCore extends ApiCaller {
  readonly connection: ApiConnection;
  /** The connection's base URL without trailing "/". */
  readonly baseUrl: string;
  subscribe(options: SubscribeOptions): EventSubscription;
}

function named_methods(c: ApiCaller) {
  return {
    ...system_methods(c),
    ...tasks_methods(c),
    ...approvals_methods(c),
    ...sessions_methods(c),
    ...chats_methods(c),
    ...models_methods(c),
    ...accounts_methods(c),
    ...workers_methods(c),
    ...repos_methods(c),
    ...projects_methods(c),
    ...memory_methods(c),
    ...automations_methods(c),
    ...builds_methods(c),
    ...extensions_methods(c),
    ...tickets_methods(c),
    ...commerce_methods(c),
    ...business_methods(c),
    ...ads_methods(c),
    ...designs_methods(c),
    ...sharing_methods(c),
    ...devices_methods(c),
  };
}

/** The one way the page reaches the Supervisor. It keeps no state beyond its connection. */
export type ApiClient = ApiCore & ReturnType<typeof named_methods>;

/**
 * Builds the client. Boot calls it without arguments; tests hand in a
 * connection and a stand-in for `fetch`.
 */
export function make_api_client(
  connection: ApiConnection = connection_info(),
  fetchImpl?: FetchLike,
  deadlineMs = CALL_DEADLINE_MS,
): ApiClient {
  const baseUrl = connection.baseUrl.replace(/\/+$/, '');
  const gate = new CallGate();
  // `read` runs under the same deadline for a call; a download's body may take as long as it takes.
  const exchange = <T,>(url: string, init: RequestInit, read: (r: Response) => Promise<T>, bodyTimed: boolean) =>
    gate.run(async () => {
      const deadline = deadline_signal(deadlineMs);
      try {
        let response: Response;
        try {
          response = await (fetchImpl ?? globalThis.fetch)(url, { ...init, signal: deadline.signal });
        } catch (failure) {
          throw wrap_fetch_failure(deadline.signal.aborted ? deadline.signal.reason : failure, url);
        }
        if (!bodyTimed) deadline.clear();
        try {
          return await read(response);
        } catch (failure) {
          if (deadline.signal.aborted) throw wrap_fetch_failure(deadline.signal.reason, url);
          throw failure;
        }
      } finally {
        deadline.clear();
      }
    });
  const url_of = (operation: ApiOperation, args: CallArgs) =>
    `${baseUrl}/api/v1${build_path(operation.path, args.params)}${build_query(args.query)}`;
  const authorization = `Bearer ${connection.token}`;
  // An area's schemas come with its first call; fetching them takes no call slot.
  const resolve = <Op extends ApiOperation>(operation: Op | LazyOperation<Op>) =>
    is_lazy(operation) ? (operation.loaded?.() ?? operation.load()) : operation;

  const core: ApiCore = {
    connection,
    baseUrl,
    async call<Op extends ApiOperation>(lazy: Op | LazyOperation<Op>, args: CallArgs = {}) {
      // an operation already there is not awaited: the call takes its place in line at once
      const found = resolve(lazy);
      const operation = found instanceof Promise ? await found : found;
      const url = url_of(operation, args);
      const headers: Record<string, string> = { authorization };
      const init: RequestInit = { method: operation.method, headers };
      if (args.body !== undefined) {
        headers['content-type'] = 'application/json';
        init.body = JSON.stringify(args.body);
      }
      const value = await exchange(url, init, async (response): Promise<unknown> => {
        if (!response.ok) throw await toApiError(response);
        return operation.raw ? await response.text() : await response.json();
      }, true);
      return operation.response.parse(value) as OperationReply<Op>;
    },
    async bytes(lazy, args = {}) {
      const operation = await resolve(lazy);
      const url = url_of(operation, args);
      return exchange(url, { method: operation.method, headers: { authorization } }, async (response) => {
        if (!response.ok) throw await toApiError(response);
        return new Uint8Array(await response.arrayBuffer());
      }, false);
    },
    subscribe: (options) => subscribe_events(baseUrl, connection.token, options),
  };
  return { ...core, ...named_methods(core) };
}
