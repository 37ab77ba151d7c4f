// Serves the stand-in on 127.0.0.1 with an OS-chosen port, announces it
// through the discovery files and removes them again on SIGTERM.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { homedir } from 'node:os';
import { join } from 'node:path';

import { Agent } from './agent.mjs';
import { createApi } from './api.mjs';
import { loadContract } from './contract.mjs';
import { createControl } from './control.mjs';
import { removeDiscovery, writeDiscovery } from './discovery.mjs';
import { readKnobs } from './knobs.mjs';
import { DEFAULT_BODY_LIMIT, errorReply, json } from './router.mjs';
import { seedWorld } from './seed.mjs';
import { createEventStream } from './stream.mjs';
import { World } from './world.mjs';

const SLOW_SEARCHES = new Set(['searchSessions', 'searchChats']);

const VERSION = '0.0.0-standin';
const API = '/api/v1';
// Test-only control API, under a prefix the real engine never uses.
const CONTROL = '/__standin';
const CONTROL_BODY_LIMIT = 1024 * 1024;
const MAX_RECORDS = 1000;
const LOOPBACK_ORIGIN = /^http:\/\/(127\.0\.0\.1|localhost|\[::1\])(:\d{1,5})?$/;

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
  loadContract().then((contract) => serve(home, knobs, contract), (error) => {
    process.stderr.write(`[stand-in] cannot load the API contract: ${error.message}\n`);
    process.exit(1);
  });
}

// A loopback page (the browser tests' direct mode) may call the API across origins.
function corsHeaders(req) {
  const origin = req.headers.origin;
  if (typeof origin !== 'string' || !LOOPBACK_ORIGIN.test(origin)) return {};
  return { 'access-control-allow-origin': origin, vary: 'origin', 'access-control-expose-headers': 'content-disposition' };
}

function serve(home, knobs, contract) {
  const token = randomBytes(32).toString('hex');
  const records = [];
  const faults = [];
  const reposDir = join(home, 'standin', 'repos');
  const standin = { records, faults, world: null, agent: null };

  const validateEvent = (event) => {
    const parsed = contract.supervisorEventSchema.safeParse(event);
    if (parsed.success) return null;
    const issue = parsed.error.issues[0];
    return `${issue?.path?.join('.') ?? ''}: ${issue?.message ?? 'invalid'}`;
  };
  const taskOfEvent = (event) => contract.event_task_id(event) ?? null;

  let api;
  const open = () => {
    const world = new World({ home, log, validateEvent, taskOfEvent });
    const agent = new Agent(world, { stepMs: knobs.stepMs, queueMs: knobs.queueMs, log, schemas: contract.schemas });
    standin.world = world;
    standin.agent = agent;
    if (world.load()) {
      log(`loaded the saved world (event ${world.data.seq})`);
      agent.resumeAll();
    } else {
      seedWorld(world, agent, knobs.world, reposDir);
      world.save();
      log(`seeded the ${knobs.world} world`);
    }
    api = createApi({ contract, world, agent, knobs, version: VERSION, repoRoot: (name) => join(reposDir, name), log });
  };
  standin.reset = (kind) => {
    standin.agent.stopAll();
    standin.world.data.runs = {};
    seedWorld(standin.world, standin.agent, kind, reposDir);
    standin.world.save();
    log(`reset to the ${kind} world`);
  };
  open();
  const control = createControl({ standin, contract });

  const record = (req, bodyLength) => {
    if (records.length >= MAX_RECORDS) records.shift();
    const headers = [];
    for (let i = 0; i < req.rawHeaders.length; i += 2) {
      headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
    }
    records.push({ method: req.method, target: req.url, headers, bodyLength });
  };
  const authorized = (req) => req.headers.authorization === `Bearer ${token}`;

  const send = (res, reply, extra = {}) => {
    const body = reply.body ?? Buffer.alloc(0);
    res.writeHead(reply.status, { ...reply.headers, ...extra, 'content-length': body.length });
    res.end(body);
  };
  const unauthorized = errorReply(401, 'unauthorized', 'A valid bearer token is required');

  // The fault a test asked for on this call, used up when it has a count.
  const takeFault = (method, path, name) => {
    const index = faults.findIndex((f) => (f.method === null || f.method === method) &&
      (f.operation !== null ? f.operation === name : f.path === path));
    if (index < 0) return null;
    const fault = faults[index];
    if (fault.times !== null && --fault.times === 0) faults.splice(index, 1);
    return fault.fault;
  };

  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://stand-in');
    const cors = corsHeaders(req);
    const isApi = url.pathname === API || url.pathname.startsWith(`${API}/`);
    const path = url.pathname.slice(API.length) || '/';
    const found = isApi ? api.match(req.method, path) : null;
    const limit = url.pathname.startsWith(`${CONTROL}/`) ? CONTROL_BODY_LIMIT
      : found?.route?.op.bodyLimit ?? DEFAULT_BODY_LIMIT;

    const chunks = [];
    let length = 0;
    let refused = false;
    const tooLarge = () => {
      refused = true;
      record(req, length);
      res.setHeader('connection', 'close');
      send(res, errorReply(413, 'too_large', `The request body is larger than ${limit} bytes`), cors);
      res.on('finish', () => req.destroy());
    };
    const declared = Number(req.headers['content-length'] ?? 0);
    if (declared > limit) return tooLarge();
    req.on('data', (chunk) => {
      if (refused) return;
      length += chunk.length;
      if (length > limit) return tooLarge();
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!refused) handle(req, res, url, { isApi, path, found, cors }, Buffer.concat(chunks));
    });
  });

  function handle(req, res, url, { isApi, path, found, cors }, body) {
    if (url.pathname.startsWith(`${CONTROL}/`)) {
      if (!authorized(req)) return send(res, unauthorized);
      return send(res, control(req.method, url.pathname.slice(CONTROL.length), body.toString('utf8')));
    }
    record(req, body.length);
    if (!isApi) return send(res, errorReply(404, 'not_found', 'No such endpoint'));
    if (req.method === 'OPTIONS') {
      return send(res, { status: 204, headers: {} }, {
        ...cors, 'access-control-allow-methods': 'GET, POST, PUT, DELETE',
        'access-control-allow-headers': 'authorization, content-type', 'access-control-max-age': '600',
      });
    }
    if (!authorized(req)) return send(res, unauthorized, cors);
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
      return send(res, { status: 200, headers: { 'content-type': 'application/octet-stream' }, body: Buffer.alloc(2 * DEFAULT_BODY_LIMIT, 0x61) });
    }
    if (path === knobs.malformedPath) {
      return send(res, { status: 200, headers: { 'content-type': 'application/json' }, body: Buffer.from('{"malformed": [1, 2') }, cors);
    }
    if (path === '/events') {
      return send(res, errorReply(400, 'upgrade_required', 'The event stream is a WebSocket'), cors);
    }
    if (!found) {
      log(`no operation in the contract for ${req.method} ${path}`);
      return send(res, errorReply(404, 'not_found', `No operation ${req.method} ${path}`), cors);
    }
    if (found.wrongMethod) {
      log(`no operation in the contract for ${req.method} ${path} (the path takes another method)`);
      return send(res, errorReply(405, 'method_not_allowed', `${req.method} is not allowed on ${path}`), cors);
    }
    switch (takeFault(req.method, path, found.route.name)) {
      case '503': return send(res, errorReply(503, 'unavailable', 'The stand-in was told to be unavailable'), cors);
      case '500': return send(res, errorReply(500, 'internal', 'The stand-in was told to fail'), cors);
      case 'hang': return undefined;
      case 'drop': return req.socket.destroy();
      case 'break': return send(res, json(200, { standinBrokeThisReply: true }), cors);
      case 'malformed': return send(res, { status: 200, headers: { 'content-type': 'application/json' }, body: Buffer.from('{"malformed": [1, 2') }, cors);
      default: break;
    }
    const answered = api.answer(found, url.searchParams, body);
    if (knobs.searchDelayMs > 0 && SLOW_SEARCHES.has(found.route.name)) return void setTimeout(() => send(res, answered, cors), knobs.searchDelayMs);
    send(res, answered, cors);
  }

  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  const stream = createEventStream({ server, token, standin, record, log, api: API });
  standin.dropStreams = () => stream.dropAll();

  let port = 0;
  let stopping = false;
  const closeAll = (done) => {
    standin.agent.stopAll();
    standin.world.save();
    stream.dropAll();
    for (const socket of sockets) socket.destroy();
    server.close(done);
  };
  const listen = (after) => {
    server.listen(port, '127.0.0.1', () => {
      port = server.address().port;
      after(`http://127.0.0.1:${port}`);
    });
  };
  standin.restart = () => {
    log('restarting');
    closeAll(() => {
      open();
      listen((url) => {
        writeDiscovery(home, { url, token, version: VERSION });
        log(`restarted on ${url}`);
      });
    });
  };

  const stop = (signal) => {
    if (signal === 'SIGTERM' && knobs.ignoreSigterm) {
      log('ignoring SIGTERM');
      return;
    }
    if (stopping) return;
    stopping = true;
    log(`${signal}: stopping`);
    removeDiscovery(home);
    setTimeout(() => closeAll(() => process.exit(0)), knobs.exitDelayMs);
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));

  listen((url) => {
    log(`listening on ${url} (pid ${process.pid})`);
    setTimeout(() => {
      if (stopping) return;
      writeDiscovery(home, { url, token, version: VERSION });
      log(`wrote the discovery files in ${home}`);
    }, knobs.startDelayMs);
  });
}
