import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeWebSocket, live_delta, state_changed } from './events.fixture';
import { event_stream_url, load_stream_schemas, subscribe_events, type SubscribeOptions } from './subscribe';

beforeAll(() => load_stream_schemas());

beforeEach(() => {
  FakeWebSocket.opened = [];
  vi.stubGlobal('WebSocket', FakeWebSocket);
});
afterEach(() => {
  vi.unstubAllGlobals();
});

function open(options: Partial<SubscribeOptions> = {}) {
  const onEvent = vi.fn();
  const onError = vi.fn();
  const subscription = subscribe_events('http://127.0.0.1:4000', 'via-proxy', { onEvent, onError, ...options });
  const socket = FakeWebSocket.opened.at(-1)!;
  return { subscription, socket, onEvent, onError };
}

describe('the stream address', () => {
  it.each([
    ['http://127.0.0.1:4000', undefined, false, 'ws://127.0.0.1:4000/api/v1/events'],
    ['http://127.0.0.1:4000', 0, false, 'ws://127.0.0.1:4000/api/v1/events?since=0'],
    ['https://example.test', 41, true, 'wss://example.test/api/v1/events?since=41&live=1'],
    ['http://h', undefined, true, 'ws://h/api/v1/events?live=1'],
  ])('from %s with since %s and live %s', (base, since, live, url) => {
    expect(event_stream_url(base, since, live)).toBe(url);
  });

  it('offers the stream protocol and the token as a protocol item', () => {
    const { socket } = open({ since: 7, onLive: vi.fn() });
    expect(socket.url).toBe('ws://127.0.0.1:4000/api/v1/events?since=7&live=1');
    expect(socket.protocols).toEqual(['vantrel.v1', 'vantrel-token.via-proxy']);
  });
});

describe('frames before the schemas are there', () => {
  // A stream opened in a fresh module, whose schemas are not loaded yet.
  async function fresh_stream() {
    vi.resetModules();
    const fresh = await import('./subscribe');
    const onEvent = vi.fn();
    const onError = vi.fn();
    fresh.subscribe_events('http://127.0.0.1:4000', 't', { onEvent, onError });
    return { fresh, onEvent, onError, socket: FakeWebSocket.opened.at(-1)! };
  }

  it('wait for them and pass on in the order they came', async () => {
    const { onEvent, onError, socket } = await fresh_stream();
    socket.receive(state_changed(1));
    socket.receive('not json');
    socket.receive(state_changed(2));
    expect(onEvent).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(onEvent).toHaveBeenCalledTimes(2));
    expect(onEvent.mock.calls.map(([event]) => (event as { seq: number }).seq)).toEqual([1, 2]);
    expect(onError).toHaveBeenCalledTimes(1);
  });

  it('end the stream once more came than it holds, and none is passed on', async () => {
    const { fresh, onEvent, onError, socket } = await fresh_stream();
    for (let seq = 1; seq <= fresh.HELD_FRAMES_MAX + 1; seq += 1) socket.receive(state_changed(seq));
    expect(socket.closed).toBe(true);
    expect(onError.mock.calls).toEqual([[new Error(fresh.STREAM_ERROR)]]);
    await fresh.load_stream_schemas();
    await Promise.resolve();
    expect(onEvent).not.toHaveBeenCalled();
  });

  it('when their fetch fails, end the stream, and the next stream fetches them again', async () => {
    vi.resetModules();
    let fetches = 0;
    vi.doMock('./stream-schemas', async () => {
      fetches += 1;
      if (fetches === 1) throw new TypeError('Importing a module script failed.');
      return vi.importActual('./stream-schemas');
    });
    try {
      const fresh = await import('./subscribe');
      const first = { onEvent: vi.fn(), onError: vi.fn() };
      fresh.subscribe_events('http://127.0.0.1:4000', 't', first);
      const failed = FakeWebSocket.opened.at(-1)!;
      failed.receive(state_changed(1));
      await vi.waitFor(() => expect(first.onError).toHaveBeenCalledWith(new Error(fresh.STREAM_ERROR)));
      expect(failed.closed).toBe(true);
      expect(first.onEvent).not.toHaveBeenCalled();

      const second = { onEvent: vi.fn(), onError: vi.fn() };
      fresh.subscribe_events('http://127.0.0.1:4000', 't', second);
      FakeWebSocket.opened.at(-1)!.receive(state_changed(1));
      await vi.waitFor(() => expect(second.onEvent).toHaveBeenCalledTimes(1));
      expect(second.onError).not.toHaveBeenCalled();
      expect(fetches).toBe(2);
    } finally {
      vi.doUnmock('./stream-schemas');
    }
  });
});

describe('incoming frames', () => {
  it('passes validated events on with defaults filled and unknown members dropped', () => {
    const { socket, onEvent, onError } = open();
    socket.receive({ ...state_changed(1), extra: true });
    socket.receive({ seq: 2, at: '2025-03-01T10:00:01Z', type: 'task.paused', data: { taskId: 't1', by: 'owner', from: 'in_progress' } });
    socket.receive({ seq: 3, at: '2025-03-01T10:00:02Z', type: 'workers.changed', data: { state: { workers: [], allPaused: false } } });
    expect(onError).not.toHaveBeenCalled();
    expect(onEvent.mock.calls.map(([event]) => event)).toEqual([
      state_changed(1),
      expect.objectContaining({ data: expect.objectContaining({ how: 'pause' }) }),
      expect.objectContaining({ data: { state: { workers: [], allPaused: false }, by: null } }),
    ]);
  });

  it('routes live frames to onLive and drops a live frame that does not read, silently', () => {
    const onLive = vi.fn();
    const { socket, onEvent, onError } = open({ onLive });
    socket.receive(live_delta('Hel'));
    socket.receive(live_delta('x'.repeat(4001)));
    expect(onLive).toHaveBeenCalledTimes(1);
    expect(onLive.mock.calls[0]?.[0]).toEqual(live_delta('Hel'));
    expect(onEvent).not.toHaveBeenCalled();
    expect(onError).not.toHaveBeenCalled();
  });

  it.each([
    ['text that is not JSON', '{nope'],
    ['a seq of 0', state_changed(0)],
    ['an event type outside the list', { seq: 5, at: '2025-03-01T10:00:00Z', type: 'task.deleted', data: {} }],
    ['a date-time with an offset', { ...state_changed(5), at: '2025-03-01T10:00:00+02:00' }],
  ])('reports %s and keeps the socket open', (_case, frame) => {
    const { socket, onEvent, onError } = open();
    socket.receive(frame);
    socket.receive(state_changed(6));
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onError.mock.calls[0]?.[0]).toBeInstanceOf(Error);
    expect(onEvent).toHaveBeenCalledTimes(1);
    expect(socket.closed).toBe(false);
  });

  it('reports a failure of the event handler itself, wrapping a thrown text', () => {
    const { socket, onError } = open({
      onEvent: () => {
        throw 'handler broke';
      },
    });
    socket.receive(state_changed(1));
    expect(onError.mock.calls[0]?.[0]).toEqual(new Error('handler broke'));
  });
});

describe('the end of the socket', () => {
  it('calls onOpen when the socket opens', () => {
    const onOpen = vi.fn();
    const { socket } = open({ onOpen });
    socket.onopen?.({});
    expect(onOpen).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['an error followed by its close', (s: FakeWebSocket) => (s.onerror?.({}), s.onclose?.({ wasClean: false }))],
    ['a clean close by the Supervisor', (s: FakeWebSocket) => s.onclose?.({ wasClean: true })],
  ])('reports %s once as "Event stream error"', (_case, end) => {
    const { socket, onError } = open();
    end(socket);
    expect(onError).toHaveBeenCalledTimes(1);
    expect(onError.mock.calls[0]?.[0]).toEqual(new Error('Event stream error'));
  });

  it('stays quiet when the caller closes it', () => {
    const { subscription, socket, onError } = open();
    subscription.close();
    expect(socket.closed).toBe(true);
    expect(onError).not.toHaveBeenCalled();
  });
});
