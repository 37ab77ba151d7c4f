// Events and a stand-in socket for the stream tests.

export const AT = '2025-03-01T10:00:00Z';

export function state_changed(seq: number, taskId = 't1') {
  return { seq, at: AT, type: 'task.state_changed', data: { taskId, from: 'inbox', to: 'in_progress', reason: null } };
}

export function live_delta(text: string) {
  return {
    live: true,
    at: AT,
    type: 'step.progress',
    data: { taskId: 't1', stepId: 's1', message: { type: 'reply_delta', turn: 1, offset: 0, text } },
  };
}

type Handler = ((event: unknown) => void) | null;

export class FakeWebSocket {
  static opened: FakeWebSocket[] = [];
  binaryType = 'blob';
  onopen: Handler = null;
  onmessage: Handler = null;
  onerror: Handler = null;
  onclose: Handler = null;
  closed = false;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {
    FakeWebSocket.opened.push(this);
  }

  close() {
    this.closed = true;
    this.onclose?.({ wasClean: true });
  }

  receive(data: unknown) {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) });
  }
}
