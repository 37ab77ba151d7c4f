import { build_query } from '../request';
import type { SupervisorEvent } from './event';
import type { LiveMessage } from './live';

type Schemas = typeof import('./stream-schemas');
let schemas: Schemas | null = null;
let fetching: Promise<Schemas> | null = null;

// The schemas come with the first stream; a failed fetch is asked again by the next one.
export function load_stream_schemas(): Promise<Schemas> {
  fetching ??= import('./stream-schemas').then(
    (m) => (schemas = m),
    (failure: unknown) => {
      fetching = null;
      throw failure;
    },
  );
  return fetching;
}

export interface SubscribeOptions {
  /** The highest `seq` already applied; the stream resumes after it. */
  since?: number;
  onEvent: (event: SupervisorEvent) => void;
  /** Its presence asks the Supervisor for live answer text too. */
  onLive?: (message: LiveMessage) => void;
  onOpen?: () => void;
  onError?: (error: Error) => void;
}

export interface EventSubscription {
  close(): void;
}

export const STREAM_PROTOCOL = 'vantrel.v1';
export const TOKEN_PROTOCOL_PREFIX = 'vantrel-token.';
export const STREAM_ERROR = 'Event stream error';
/** Frames held for the schemas at most; a replay that outruns their fetch ends the stream. */
export const HELD_FRAMES_MAX = 2000;

export function event_stream_url(baseUrl: string, since?: number, live = false): string {
  const query = build_query({ since, live: live ? 1 : undefined });
  const url = `${baseUrl}/api/v1/events${query}`;
  return url.startsWith('https:') ? `wss:${url.slice(6)}` : url.replace(/^[a-z][a-z0-9+.-]*:/i, 'ws:');
}

function as_error(value: unknown): Error {
  return value instanceof Error ? value : new Error(String(value));
}

function frame_text(data: unknown): string {
  if (typeof data === 'string') return data;
  if (data instanceof ArrayBuffer) return new TextDecoder().decode(data);
  return String(data);
}

/**
 * Opens the event stream. A browser cannot put a bearer token on a WebSocket,
 * so the token travels as a subprotocol item, which the loopback server strips.
 * The subscription never reconnects by itself: any end of the socket that was
 * not asked for is reported once as "Event stream error", so the caller can
 * reopen it from where it stopped (a Supervisor restart closes cleanly).
 */
export function subscribe_events(baseUrl: string, token: string, options: SubscribeOptions): EventSubscription {
  const { since, onEvent, onLive, onOpen, onError } = options;
  const socket = new WebSocket(event_stream_url(baseUrl, since, onLive !== undefined), [
    STREAM_PROTOCOL,
    `${TOKEN_PROTOCOL_PREFIX}${token}`,
  ]);
  socket.binaryType = 'arraybuffer';
  let ended = false;

  const end_with_error = () => {
    if (ended) return;
    ended = true;
    onError?.(new Error(STREAM_ERROR));
  };

  socket.onopen = () => onOpen?.();
  socket.onerror = end_with_error;
  socket.onclose = end_with_error;
  // Frames that come before the schemas wait for them, in order.
  let waiting: unknown[] | null = schemas ? null : [];
  const handle = (data: unknown, checks: Schemas) => {
    try {
      const value: unknown = JSON.parse(frame_text(data));
      if (typeof value === 'object' && value !== null && (value as { live?: unknown }).live === true) {
        // Live text is a nicety: a frame that does not read is simply skipped.
        const live = checks.liveMessageSchema.safeParse(value);
        if (live.success) onLive?.(live.data);
        return;
      }
      onEvent(checks.supervisorEventSchema.parse(value));
    } catch (failure) {
      onError?.(as_error(failure));
    }
  };
  if (waiting) {
    load_stream_schemas().then(
      (checks) => {
        const held = waiting ?? [];
        waiting = null;
        if (!ended) for (const data of held) handle(data, checks);
      },
      () => {
        waiting = null;
        socket.close();
        end_with_error();
      },
    );
  }
  socket.onmessage = (message: MessageEvent) => {
    if (ended) return;
    if (!waiting) {
      if (schemas) handle(message.data, schemas);
    } else if (waiting.length < HELD_FRAMES_MAX) {
      waiting.push(message.data);
    } else {
      // Too much to hold: the stream ends, and the caller reopens it from the last event it applied.
      socket.close();
      end_with_error();
    }
  };

  return {
    close() {
      ended = true;
      socket.close();
    },
  };
}
