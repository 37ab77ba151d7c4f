import { z } from 'zod';
import {
  classify_network_error,
  is_network_failure,
  sentence_for,
  type NetworkErrorKind,
} from './network-errors';

/** The Supervisor (or the loopback server in front of it) answered with a non-2xx status. */
export class ApiError extends Error {
  override readonly name = 'ApiError';
  readonly status: number;
  readonly code: string;
  declare readonly details?: unknown;

  constructor(status: number, code: string, message: string, details?: unknown) {
    super(message);
    this.status = status;
    this.code = code;
    if (details !== undefined) Object.defineProperty(this, 'details', { value: details, enumerable: true });
  }
}

/** Nothing usable answered; the message is a whole sentence for the user. */
export class NetworkError extends Error {
  override readonly name = 'NetworkError';
  readonly kind: NetworkErrorKind;
  readonly code: string | null;
  readonly host: string | null;

  constructor(failure: unknown, url?: string) {
    const classified = classify_network_error(failure, url);
    super(sentence_for(classified), { cause: failure });
    this.kind = classified.kind;
    this.code = classified.code;
    this.host = classified.host;
  }
}

export const errorReplySchema = z.object({
  error: z.string(),
  message: z.string(),
  details: z.unknown().optional(),
});
export type ErrorReply = z.infer<typeof errorReplySchema>;

/** Reads a non-2xx reply whole; a body that is not our error reply still gives an `ApiError`. */
export async function toApiError(response: Response): Promise<ApiError> {
  const text = await response.text();
  try {
    const reply = errorReplySchema.parse(JSON.parse(text));
    return new ApiError(response.status, reply.error, reply.message, reply.details);
  } catch {
    return new ApiError(response.status, 'http_error', text !== '' ? text : response.statusText);
  }
}

/**
 * What a thrown fetch failure becomes: a network failure turns into a
 * `NetworkError`, anything else (a cancel, a bug) is handed back unchanged.
 */
export function wrap_fetch_failure(failure: unknown, url: string): unknown {
  if (failure instanceof NetworkError) return failure;
  if (is_network_failure(failure)) return new NetworkError(failure, url);
  return failure;
}
