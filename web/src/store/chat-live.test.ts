import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LiveMessage } from '../model/records';
import { fake_client, type FakeClient } from './fake-client';
import { VantrelStore } from './store';

// A chat's reply streams under the chat's id; the store keeps it only for a chat it follows.

let client: FakeClient;
let store: VantrelStore;

beforeEach(async () => {
  vi.useFakeTimers();
  client = fake_client();
  store = new VantrelStore(client);
  store.start();
  await vi.advanceTimersByTimeAsync(0);
});
afterEach(() => {
  store.stop();
  vi.useRealTimers();
});

const delta = (chatId: string, stepId: string, offset: number, text: string): LiveMessage => ({
  live: true,
  at: new Date().toISOString(),
  type: 'step.progress',
  data: { taskId: chatId, stepId, message: { type: 'reply_delta', turn: 0, offset, text } },
});

describe('live replies of chats', () => {
  it('grows the reply and its thinking of a followed chat, and drops those of others', async () => {
    store.followChat('c1');
    for (const m of [delta('c1', 'm2', 0, 'Hel'), delta('c1', 'm2', 3, 'lo'), delta('c1', 'm2:thinking', 0, 'Hmm'), delta('c2', 'm9', 0, 'x')]) {
      client.last().live(m);
    }
    await vi.advanceTimersByTimeAsync(50);
    const live = store.getState().live;
    expect(live.c1?.m2?.text).toBe('Hello');
    expect(live.c1?.['m2:thinking']?.text).toBe('Hmm');
    expect(live.c2).toBeUndefined();
  });
});
