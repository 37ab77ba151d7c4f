import { ApiError, METHOD_ALIASES, type ApiClient, type SubscribeOptions } from '../api';

// What the store needs of the API client. The client may lack operations
// (tests and other hosts give smaller ones), so every operation is looked up
// by name and a missing one fails with a clear message.

export type StreamOptions = SubscribeOptions;

/** The client's named operations, one per operation the page uses, typed from the contract. */
export type ApiMethods = Omit<ApiClient, 'connection' | 'baseUrl' | 'subscribe' | 'call' | 'bytes'>;
type Methods = ApiMethods;
export type MethodName = keyof Methods;
export type StoreClient = Pick<ApiClient, 'subscribe' | 'call'> & Partial<Methods>;

type Untyped = (...args: unknown[]) => Promise<unknown>;

function find_operation(client: StoreClient, name: string): Untyped | null {
  const fn = (client as unknown as Record<string, unknown>)[name];
  return typeof fn === 'function' ? (fn.bind(client) as Untyped) : null;
}

export function has_operation(client: StoreClient, name: MethodName): boolean {
  return find_operation(client, name) !== null;
}

export function operation<K extends MethodName>(client: StoreClient, name: K): Methods[K] {
  const fn = find_operation(client, name);
  if (!fn) throw new Error(`This client cannot call ${name}`);
  return fn as unknown as Methods[K];
}

/**
 * The screens' road to the client: every named operation, as the client types
 * it. One the client lacks rejects with a clear message when called, like a
 * failed call; `has_operation` tells beforehand.
 */
export function client_methods(client: StoreClient): ApiMethods {
  const made = new Map<string, Untyped>();
  return new Proxy({} as ApiMethods, {
    get(_, name) {
      if (typeof name !== 'string' || name === 'then') return undefined;
      let fn = made.get(name);
      if (!fn) {
        // looked up at each call: a test may hand the client an operation later
        fn = async (...args) => (operation(client, name as MethodName) as unknown as Untyped)(...args);
        made.set(name, fn);
      }
      return fn;
    },
  });
}

/** Client methods whose operation in the contract carries another name. */
export const METHOD_OPERATIONS: Readonly<Record<string, string>> = METHOD_ALIASES;

// ---- errors as the store reads them ----

/** The status of a non-2xx reply; null for any other failure. */
export function api_status(error: unknown): number | null {
  return error instanceof ApiError ? error.status : null;
}

/** A reply that broke its schema: the validation error with its issues. */
export function schema_issues(error: unknown): { path: PropertyKey[]; message: string }[] | null {
  if (error && typeof error === 'object' && Array.isArray((error as { issues?: unknown }).issues)) {
    return (error as { issues: { path: PropertyKey[]; message: string }[] }).issues;
  }
  return null;
}

export function error_text(error: unknown, unreachable: string): string {
  if (api_status(error) !== null) return (error as Error).message;
  if (error instanceof TypeError) return unreachable;
  if (error instanceof Error) return error.message;
  return String(error);
}
