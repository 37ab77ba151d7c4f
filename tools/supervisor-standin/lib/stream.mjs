// The event WebSocket at /api/v1/events, subprotocol "vantrel.v1". A page
// cannot set an authorization header on a WebSocket, so the token may also
// come as the offered subprotocol "vantrel-token.<token>". The stream first
// replays the stored events after `since`, then sends each new one; live
// frames only go to sockets that asked for them with live=1.
import { WebSocketServer } from 'ws';

const MAX_MESSAGE = 64 * 1024;
// A reader this far behind is cut off rather than buffered without end.
const MAX_BUFFERED = 8 * 1024 * 1024;
// The replay goes out as the reader takes it: no more than this is buffered ahead of the reader.
const REPLAY_AHEAD = 256 * 1024;
const REPLAY_WAIT_MS = 5;
const TOKEN_PROTOCOL = 'vantrel-token.';
const LOOPBACK_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/;

export function createEventStream({ server, token, standin, record, api }) {
  const sockets = new WebSocketServer({
    noServer: true,
    maxPayload: MAX_MESSAGE,
    handleProtocols: (protocols) => (protocols.has('vantrel.v1') ? 'vantrel.v1' : false),
  });

  const offeredToken = (req) => String(req.headers['sec-websocket-protocol'] ?? '')
    .split(',').map((p) => p.trim()).find((p) => p.startsWith(TOKEN_PROTOCOL))?.slice(TOKEN_PROTOCOL.length);

  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://stand-in');
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nconnection: close\r\ncontent-length: 0\r\n\r\n`);
    };
    record(req, 0);
    if (url.pathname !== `${api}/events`) return refuse(404, 'Not Found');
    const origin = req.headers.origin;
    if (origin !== undefined && !LOOPBACK_ORIGIN.test(origin)) return refuse(403, 'Forbidden');
    if (req.headers.authorization !== `Bearer ${token}` && offeredToken(req) !== token) return refuse(401, 'Unauthorized');
    const sinceText = url.searchParams.get('since');
    if (sinceText !== null && !/^\d{1,15}$/.test(sinceText)) return refuse(400, 'Bad Request');
    const live = url.searchParams.get('live') === '1';
    sockets.handleUpgrade(req, socket, head, (ws) => attach(ws, sinceText === null ? null : Number(sinceText), live));
  });

  function attach(ws, since, live) {
    const { world } = standin;
    const sendText = (text) => {
      if (ws.readyState !== ws.OPEN) return;
      if (ws.bufferedAmount > MAX_BUFFERED) return ws.terminate();
      ws.send(text);
    };
    // The replay is taken and the subscription made in one turn, so no event
    // falls between them or comes twice. A `since` beyond the newest event (a
    // page that knew a home since wiped) still gets every new one, which tells
    // it the numbering started again. The replay is sent as the reader takes
    // it, and what comes meanwhile waits behind it: sent at once, a long
    // history filled the buffer past the cut-off (the reader, cut off, asked
    // again from the same place, without end), and a reader that reopens its
    // stream after a part of it was sent all of it again each time.
    const replay = since === null ? [] : world.eventsAfter(since);
    let waiting = replay.length > 0 ? [] : null;
    const forward = (text) => (waiting ? waiting.push(text) : sendText(text));
    const off = world.onEvent(({ kind, frame }) => {
      if (kind === 'event') {
        forward(JSON.stringify(frame));
      } else if (kind === 'live') {
        if (live) forward(JSON.stringify(frame));
      } else {
        forward(frame);
      }
    });
    let next = 0;
    const pump = () => {
      if (ws.readyState !== ws.OPEN) return;
      while (next < replay.length && ws.bufferedAmount < REPLAY_AHEAD) ws.send(JSON.stringify(replay[next++]));
      if (next < replay.length) return void setTimeout(pump, REPLAY_WAIT_MS);
      const held = waiting ?? [];
      waiting = null;
      for (const text of held) sendText(text);
    };
    pump();
    ws.on('message', () => {});  // the stream only talks one way
    ws.on('close', off);
    ws.on('error', off);
  }

  return {
    dropAll() {
      let count = 0;
      for (const client of sockets.clients) {
        client.terminate();
        count += 1;
      }
      return count;
    },
  };
}
