// Serves the stand-in on 127.0.0.1 with an OS-chosen port, announces it
// through the discovery files and removes them again on SIGTERM.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { WebSocketServer } from 'ws';

import { createApi } from './api.mjs';
import { removeDiscovery, writeDiscovery } from './discovery.mjs';
import { readKnobs } from './knobs.mjs';

const VERSION = '0.0.0-standin';
const API = '/api/v1';
// Test-only control API, under a prefix the real engine never uses.
const CONTROL = '/__standin';
const MAX_BODY = 1024 * 1024;
const MAX_RECORDS = 1000;

function log(text) {
  process.stdout.write(`[stand-in] ${text}\n`);
}

export function main(args) {
  if (args[0] !== 'serve') {
    process.stderr.write('usage: standin.mjs serve\n');
    process.exitCode = 2;
    return;
  }
  const knobs = readKnobs();
  if (knobs.exitCode !== null) {
    for (let i = 1; i <= knobs.logLines; i += 1) log(`log line ${i}`);
    process.stderr.write(`[stand-in] exiting with code ${knobs.exitCode}\n`);
    process.exitCode = knobs.exitCode;
    return;
  }
  const home = process.env.VANTREL_HOME || join(homedir(), '.vantrel');
  serve(home, knobs);
}

function serve(home, knobs) {
  const token = randomBytes(32).toString('hex');
  const answer = createApi({ version: VERSION, knobs });
  const records = [];
  const sockets = new Set();

  const record = (req, bodyLength) => {
    if (records.length >= MAX_RECORDS) records.shift();
    const headers = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
    }
    records.push({ method: req.method, target: req.url, headers, bodyLength });
  };
  const authorized = (req) => req.headers.authorization === `Bearer ${token}`;

  const server = createServer((req, res) => {
    const chunks = [];
    let length = 0;
    req.on('data', (chunk) => {
      length += chunk.length;
      if (length <= MAX_BODY) chunks.push(chunk);
    });
    req.on('end', () => handle(req, res, length));
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  const send = (res, { status, type, body }) => {
    const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
    res.writeHead(status, { 'content-type': type, 'content-length': bytes.length });
    res.end(bytes);
  };
  const unauthorized = { status: 401, type: 'application/json',
    body: JSON.stringify({ error: 'unauthorized', message: 'A valid bearer token is required' }) };

  function handle(req, res, bodyLength) {
    const url = new URL(req.url, 'http://stand-in');
    if (url.pathname.startsWith(`${CONTROL}/`)) return control(req, res, url.pathname);
    record(req, bodyLength);
    if (url.pathname !== API && !url.pathname.startsWith(`${API}/`)) {
      return send(res, { status: 404, type: 'application/json',
        body: JSON.stringify({ error: 'not_found', message: 'No such endpoint' }) });
    }
    if (!authorized(req)) return send(res, unauthorized);
    if (bodyLength > MAX_BODY) {
      return send(res, { status: 413, type: 'application/json',
        body: JSON.stringify({ error: 'too_large', message: 'The request body is too large' }) });
    }
    const path = url.pathname.slice(API.length) || '/';
    if (path === knobs.hangPath) return;  // the socket stays open, unanswered
    if (path === knobs.closePath) {
      res.writeHead(200, { 'content-type': 'application/json', 'content-length': 1000 });
      res.write('{"partial":');
      setTimeout(() => res.socket?.destroy(), 50);
      return;
    }
    if (path === knobs.stallPath) {
      res.writeHead(200, { 'content-type': 'application/json', 'content-length': 1000 });
      res.write('{"stalled":');
      return;
    }
    if (path === knobs.bigBodyPath) {
      return send(res, { status: 200, type: 'application/octet-stream', body: Buffer.alloc(2 * MAX_BODY, 0x61) });
    }
    send(res, answer(req.method, path));
  }

  function control(req, res, path) {
    if (!authorized(req)) return send(res, unauthorized);
    if (path === `${CONTROL}/requests` && req.method === 'GET') {
      return send(res, { status: 200, type: 'application/json', body: JSON.stringify({ requests: records }) });
    }
    if (path === `${CONTROL}/requests` && req.method === 'DELETE') {
      records.length = 0;
      return send(res, { status: 200, type: 'application/json', body: '{"requests":[]}' });
    }
    send(res, { status: 404, type: 'application/json',
      body: JSON.stringify({ error: 'not_found', message: 'No such control endpoint' }) });
  }

  const events = new WebSocketServer({
    noServer: true,
    maxPayload: MAX_BODY,
    handleProtocols: (protocols) => (protocols.has('vantrel.v1') ? 'vantrel.v1' : false),
  });
  server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://stand-in');
    const refuse = (status, text) => {
      socket.end(`HTTP/1.1 ${status} ${text}\r\nconnection: close\r\ncontent-length: 0\r\n\r\n`);
    };
    record(req, 0);
    if (url.pathname !== `${API}/events`) return refuse(404, 'Not Found');
    if (!authorized(req)) return refuse(401, 'Unauthorized');
    events.handleUpgrade(req, socket, head, (ws) => {
      ws.on('message', () => {});  // the stream only talks one way
    });
  });

  let stopping = false;
  const stop = (signal) => {
    if (signal === 'SIGTERM' && knobs.ignoreSigterm) {
      log('ignoring SIGTERM');
      return;
    }
    if (stopping) return;
    stopping = true;
    log(`${signal}: stopping`);
    removeDiscovery(home);
    for (const client of events.clients) client.terminate();
    for (const socket of sockets) socket.destroy();
    server.close(() => process.exit(0));
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));

  server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    const url = `http://127.0.0.1:${port}`;
    log(`listening on ${url} (pid ${process.pid})`);
    setTimeout(() => {
      if (stopping) return;
      writeDiscovery(home, { url, token, version: VERSION });
      log(`wrote the discovery files in ${home}`);
    }, knobs.startDelayMs);
  });
}
