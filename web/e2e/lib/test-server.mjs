// The loopback server of the browser tests. It serves the built application
// (and the store probe page) with the shell's content security policy, in one
// of two modes:
//   direct: the page talks to the stand-in itself (__VANTREL_CONNECTION__),
//           so the policy also admits the stand-in's origin;
//   shell:  the page talks to its own origin, as in the desktop shell: a
//           session cookie, the shell endpoints under /__vantrel/shell and
//           /api/v1 (requests and the event socket) forwarded to the
//           stand-in with its bearer token in place of the page's placeholder.
import { randomBytes } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { createServer, request as httpRequest } from 'node:http';
import { connect } from 'node:net';
import { extname, join, resolve, sep } from 'node:path';

const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
};
const SHELL_BODY_LIMIT = 512 * 1024;
const HOP_BY_HOP = new Set(['connection', 'keep-alive', 'proxy-connection', 'transfer-encoding', 'te', 'trailer', 'upgrade']);
const COOKIE = 'vantrel_session';

export const PROBE_PAGE = '/__e2e/store.html';
// A page of the app's origin that runs nothing: its local storage is set
// there before the app boots (lib/open-app.mjs).
export const BLANK_PAGE = '/__e2e/blank.html';
const BLANK_HTML = '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Blank</title></head><body></body></html>\n';
const PROBE_SCRIPT = '/__e2e/store-probe.js';
const PROBE_HTML = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Store probe</title></head>
<body><script type="module" src="${PROBE_SCRIPT}"></script></body></html>
`;

function policy(port, extraConnect) {
  return [
    "default-src 'self'",
    "script-src 'self'",
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob:",
    "font-src 'self' data:",
    `connect-src 'self' ws://127.0.0.1:${port}${extraConnect ? ` ${extraConnect}` : ''}`,
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "frame-ancestors 'none'",
  ].join('; ');
}

function sendJson(res, status, value) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'content-type': 'application/json', 'content-length': body.length, 'cache-control': 'no-store' });
  res.end(body);
}

function readBody(req, limit) {
  return new Promise((resolveBody, reject) => {
    const chunks = [];
    let length = 0;
    req.on('data', (chunk) => {
      length += chunk.length;
      if (length > limit) {
        reject(Object.assign(new Error('too large'), { status: 413 }));
        req.destroy();
      } else chunks.push(chunk);
    });
    req.on('end', () => resolveBody(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function hasSession(req, session) {
  return String(req.headers.cookie ?? '').split(';').some((part) => part.trim() === `${COOKIE}=${session}`);
}

// The emulated shell's update status in one phase of the banner: 1.2.0 running, 1.3.0 offered.
export function updateStatus(phase, over = {}) {
  const mb = 1_048_576;
  const byPhase = { downloading: { downloaded: 42 * mb, total: 96 * mb }, waiting: { busyTasks: 2 }, available: {} };
  return {
    enabled: true, reason: null, current: '1.2.0', os: 'linux', channel: 'stable', check: true, checkHours: 6, phase,
    lastChecked: Date.now(), update: { version: '1.3.0', notes: 'Faster start.\nA quieter status line.', publishedAt: null },
    downloaded: 0, total: null, busyTasks: 0, error: null, updatedFrom: null, ...byPhase[phase], ...over,
  };
}

// With `moves` set on the status, the emulated updater goes through its phases as a real one does: a check
// finds 1.3.0, an install downloads it over a few reads and installs it, a restart comes back on it, and a
// settings change is kept.
function moveUpdate(u, action, body) {
  const mb = 1_048_576;
  if (action === 'check') Object.assign(u, { phase: 'checking', lastChecked: Date.now() });
  if (action === 'install' && u.phase === 'available') Object.assign(u, { phase: 'downloading', downloaded: 0, total: 96 * mb });
  if (action === 'cancel' && u.phase === 'waiting') Object.assign(u, { phase: 'available' });
  if (action === 'restart' && u.phase === 'installed') {
    Object.assign(u, { phase: 'up_to_date', updatedFrom: u.current, current: u.update?.version ?? u.current, update: null, downloaded: 0, total: null });
  }
  if (action === 'settings' && body && typeof body === 'object') {
    for (const key of ['check', 'checkHours', 'channel']) if (key in body) u[key] = body[key];
  }
}

function advanceUpdate(u) {
  if (u.phase === 'checking') u.phase = u.update ? 'available' : 'up_to_date';
  else if (u.phase === 'downloading') {
    u.downloaded = Math.min(u.total, u.downloaded + 32 * 1_048_576);
    if (u.downloaded >= u.total) u.phase = 'installed';
  }
}

const TASK_FILE_PATH = /^\/api\/v1\/(tasks\/[A-Za-z0-9%_-]+\/files\.zip|artifacts\/[A-Za-z0-9%_-]+\/content|chats\/[A-Za-z0-9%_-]+\/file)$/;
const RUNS_AS_PROGRAM = /\.(desktop|sh|appimage|jar|exe|run|bin)$/i;
const REFUSED_PROGRAM = 'This type of file could run as a program, so it is not opened; save it instead';

// { mode, distDir, probeScript (text), standin () => { url, token } | null, home }
export async function startTestServer({ mode, distDir, probeScript, standin, home }) {
  const session = randomBytes(16).toString('hex');
  const shellState = { keepRunning: true, lastState: null, notifications: [], windows: [], logLines: [], update: null, updateActions: [], saved: [], opened: [],
    pickedFolder: null, picks: [] };
  const problems = [];

  async function findFile(urlPath) {
    let relative;
    try {
      relative = decodeURIComponent(urlPath).replace(/^\/+/, '');
    } catch {
      return null;
    }
    const candidate = resolve(distDir, relative);
    if (candidate !== distDir && !candidate.startsWith(distDir + sep)) return null;
    try {
      if ((await stat(candidate)).isFile()) return candidate;
    } catch {
      // the page, as the shell's asset lookup does
    }
    return join(distDir, 'index.html');
  }

  function pageHeaders(type, length, cached = false) {
    const port = server.address().port;
    const upstream = standin();
    const extra = mode === 'direct' && upstream ? `${upstream.url} ${upstream.url.replace('http:', 'ws:')}` : '';
    const headers = {
      'content-type': type,
      'content-length': length,
      'content-security-policy': policy(port, extra),
      // Vite names each asset by its content, so a context's later pages
      // take them from the cache (and their compiled code with them)
      // instead of fetching and compiling the same megabytes on every boot.
      'cache-control': cached ? 'max-age=31536000, immutable' : 'no-store',
    };
    if (mode === 'shell') headers['set-cookie'] = `${COOKIE}=${session}; Path=/; HttpOnly; SameSite=Strict`;
    return headers;
  }

  async function shellEndpoint(req, res, path) {
    const upstream = standin();
    const status = () => ({
      state: upstream ? 'running' : 'stopped', ownedByApp: true, home, canStart: true, error: null,
      logFile: null, logTail: [], attached: false,
    });
    const route = `${req.method} ${path}`;
    let body = null;
    if (req.method === 'POST' || req.method === 'PUT') {
      const bytes = await readBody(req, SHELL_BODY_LIMIT);
      if (bytes.length > 0) {
        try {
          body = JSON.parse(bytes.toString('utf8'));
        } catch {
          return sendJson(res, 400, { error: 'bad_request', message: 'The body is not JSON' });
        }
      }
    }
    switch (route) {
      case 'GET /supervisor': return sendJson(res, 200, status());
      case 'POST /supervisor/start': return sendJson(res, 202, status());
      case 'GET /keep-running': return sendJson(res, 200, { keepRunning: shellState.keepRunning });
      case 'PUT /keep-running':
        if (typeof body?.keepRunning !== 'boolean') return sendJson(res, 400, { error: 'bad_request', message: 'keepRunning is a boolean' });
        shellState.keepRunning = body.keepRunning;
        return sendJson(res, 200, { keepRunning: shellState.keepRunning });
      case 'GET /last-state':
        if (shellState.lastState === null) return sendJson(res, 404, { error: 'not_found', message: 'Nothing stored' });
        return sendJson(res, 200, shellState.lastState);
      case 'PUT /last-state':
        shellState.lastState = body;
        return sendJson(res, 200, { ok: true });
      case 'POST /notify':
        shellState.notifications.push(body);
        return sendJson(res, 200, { ok: true });
      case 'POST /log':
        if (typeof body?.line !== 'string' || !body.line.trim()) return sendJson(res, 400, { error: 'bad_request', message: 'Expected {line}' });
        shellState.logLines.push(body.line);
        return sendJson(res, 200, { logged: true });
      case 'POST /window':
        shellState.windows.push(body);
        return sendJson(res, 200, { ok: true });
      // The folder a case chose for the picker (none: the user cancelled); each title asked is kept.
      case 'POST /pick-folder':
        shellState.picks.push(body?.title ?? null);
        return sendJson(res, 200, { path: shellState.pickedFolder ?? null });
      case 'POST /save':
      case 'POST /open': return taskFile(res, path.slice(1), body, upstream);
      case 'GET /update':
        if (!shellState.update) return sendJson(res, 503, { error: 'updates_unavailable', message: 'This shell does not update itself' });
        if (shellState.update.moves) advanceUpdate(shellState.update);
        return sendJson(res, 200, shellState.update);
      default:
        // The update actions answer with the status a test has set (updateStatus below).
        if (shellState.update && req.method === 'POST' && path.startsWith('/update/')) {
          shellState.updateActions.push(path.slice('/update/'.length));
          if (shellState.update.moves) moveUpdate(shellState.update, path.slice('/update/'.length), body);
          return sendJson(res, 200, shellState.update);
        }
        return sendJson(res, 404, { error: 'not_found', message: `No shell endpoint ${route}` });
    }
  }

  // Saving or opening a task file, as the shell does it: only the engine paths
  // of task files, the file fetched with the engine's token, nothing that
  // could run opened. What was "saved" or "opened" is kept for the tests.
  async function taskFile(res, action, body, upstream) {
    const path = typeof body?.path === 'string' ? body.path : null;
    const name = typeof body?.name === 'string' ? body.name : null;
    if (!path || !name) return sendJson(res, 400, { error: 'bad_request', message: 'Expected {path, name}' });
    if (!TASK_FILE_PATH.test(path.split('?')[0])) return sendJson(res, 400, { error: 'bad_request', message: 'That path is not a file of a task' });
    const clean = name.split(/[/\\]/).pop().replace(/[:*?"<>|\u0000-\u001f]/g, '_') || 'download';
    if (action === 'open' && RUNS_AS_PROGRAM.test(clean)) return sendJson(res, 400, { error: 'bad_request', message: REFUSED_PROGRAM });
    if (!upstream) return sendJson(res, 503, { error: 'supervisor_unavailable', message: 'No Vantrel Supervisor is running.' });
    const reply = await fetch(new URL(path, upstream.url), { headers: { authorization: `Bearer ${upstream.token}` }, signal: AbortSignal.timeout(10_000) });
    if (!reply.ok) return sendJson(res, 502, { error: 'fetch_failed', message: 'The file could not be read' });
    const bytes = Buffer.from(await reply.arrayBuffer());
    const first = bytes.subarray(0, 4).toString('latin1');
    if (action === 'open' && (first.startsWith('\x7fELF') || first.startsWith('#!') || first.startsWith('MZ'))) {
      return sendJson(res, 400, { error: 'bad_request', message: REFUSED_PROGRAM });
    }
    const record = { path, name: clean, size: bytes.length, text: bytes.subarray(0, 4096).toString('utf8') };
    if (action === 'save') {
      shellState.saved.push(record);
      return sendJson(res, 200, { saved: `${home}/Downloads/${clean}` });
    }
    shellState.opened.push(record);
    return sendJson(res, 200, { ok: true });
  }

  // The request headers for the stand-in: the page's credentials are swapped
  // for the engine's bearer token, as the shell's proxy does.
  function upstreamHeaders(req, upstream) {
    const headers = {};
    for (const [name, value] of Object.entries(req.headers)) {
      if (HOP_BY_HOP.has(name) || ['host', 'cookie', 'authorization', 'sec-websocket-protocol'].includes(name)) continue;
      headers[name] = value;
    }
    headers.host = new URL(upstream.url).host;
    headers.authorization = `Bearer ${upstream.token}`;
    return headers;
  }

  function proxy(req, res, upstream) {
    const target = new URL(req.url, upstream.url);
    const forward = httpRequest(target, { method: req.method, headers: upstreamHeaders(req, upstream) }, (reply) => {
      const headers = {};
      for (const [name, value] of Object.entries(reply.headers)) if (!HOP_BY_HOP.has(name)) headers[name] = value;
      res.writeHead(reply.statusCode, headers);
      reply.pipe(res);
    });
    // The shell's own proxy has no time limit; a test's stand-in that goes quiet this long is broken.
    forward.setTimeout(60_000, () => forward.destroy(new Error('the stand-in went quiet')));
    forward.on('error', () => {
      if (!res.headersSent) {
        sendJson(res, 503, { error: 'supervisor_unavailable',
          message: 'No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve' });
      } else res.destroy();
    });
    req.pipe(forward);
  }

  // Previews as the shell serves them: kept in memory (64 documents, 64 MiB,
  // oldest dropped first), each served under a policy built from its name.
  const previews = new Map();
  const PREVIEW_FRAME = "default-src 'none'; img-src data: blob:; media-src data: blob:; font-src data:; style-src 'unsafe-inline'";
  const PREVIEW_DESIGN = (web) => [`img-src data: blob:${web}`, `media-src data: blob:${web}`, `font-src data:${web}`, `style-src 'unsafe-inline'${web}`]
    .join('; ').replace(/^/, "default-src 'none'; ") + "; script-src 'unsafe-inline'; connect-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'; sandbox allow-scripts";
  const PREVIEW_POLICIES = {
    html: `${PREVIEW_FRAME}; script-src 'none'; base-uri 'none'; form-action 'none'; sandbox`,
    'html-scripts': `${PREVIEW_FRAME}; script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; sandbox allow-scripts`,
    design: PREVIEW_DESIGN(''),
    'design-network': PREVIEW_DESIGN(' https:'),
  };
  async function storePreview(req, res) {
    if (req.method !== 'POST') return sendJson(res, 405, { error: 'method_not_allowed', message: 'Method not allowed' });
    // Read on past the limit (up to four times it), so the refusal reaches the page.
    const chunks = [];
    let size = 0;
    for await (const chunk of req) {
      size += chunk.length;
      if (size <= 16 * 1024 * 1024) chunks.push(chunk);
      else if (size > 64 * 1024 * 1024) return req.destroy();
    }
    if (size > 16 * 1024 * 1024) return sendJson(res, 413, { error: 'too_large', message: 'A preview is at most 16 MiB' });
    let body = null;
    try {
      body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
    } catch {
      // refused below
    }
    const keys = body && typeof body === 'object' ? Object.keys(body).sort().join() : '';
    if (keys !== 'html,policy' || typeof body.html !== 'string' || !Object.hasOwn(PREVIEW_POLICIES, body.policy)) {
      return sendJson(res, 400, { error: 'bad_request', message: 'Expected {html, policy: html|html-scripts|design|design-network}' });
    }
    const id = randomBytes(16).toString('hex');
    previews.set(id, { html: Buffer.from(body.html), policy: body.policy });
    const bytes = () => [...previews.values()].reduce((sum, p) => sum + p.html.length, 0);
    while (previews.size > 64 || bytes() > 64 * 1024 * 1024) previews.delete(previews.keys().next().value);
    sendJson(res, 200, { url: `/__vantrel/preview/${id}` });
  }
  // True when the request was a preview's (and is answered).
  async function servePreview(req, res, path) {
    if (path !== '/__vantrel/shell/preview' && path !== '/__vantrel/preview' && !path.startsWith('/__vantrel/preview/')) return false;
    const preview = previews.get(path.slice('/__vantrel/preview/'.length));
    if (!hasSession(req, session)) {
      sendJson(res, 401, { error: 'unauthorized', message: "Only the Vantrel app's own window can use this server." });
    } else if (path === '/__vantrel/shell/preview') await storePreview(req, res);
    else if (req.method !== 'GET') sendJson(res, 405, { error: 'method_not_allowed', message: 'Method not allowed' });
    else if (!preview) sendJson(res, 404, { error: 'not_found', message: 'No such preview' });
    else {
      res.writeHead(200, {
        'content-type': 'text/html; charset=utf-8', 'x-content-type-options': 'nosniff', 'referrer-policy': 'no-referrer',
        'cache-control': 'no-store', 'content-security-policy': PREVIEW_POLICIES[preview.policy], 'content-length': preview.html.length,
      });
      res.end(preview.html);
    }
    return true;
  }

  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    try {
      if (mode === 'shell' && (await servePreview(req, res, path))) return;
      if (mode === 'shell' && (path.startsWith('/api/v1') || path.startsWith('/__vantrel/shell/'))) {
        if (!hasSession(req, session)) {
          return sendJson(res, 401, { error: 'unauthorized', message: "Only the Vantrel app's own window can use this server." });
        }
        if (path.startsWith('/__vantrel/shell/')) return await shellEndpoint(req, res, path.slice('/__vantrel/shell'.length));
        const upstream = standin();
        if (!upstream) {
          return sendJson(res, 503, { error: 'supervisor_unavailable',
            message: 'No Vantrel Supervisor is running. Start it from the app, or run: vantrel serve' });
        }
        return proxy(req, res, upstream);
      }
      if (path === BLANK_PAGE) {
        const body = Buffer.from(BLANK_HTML);
        res.writeHead(200, pageHeaders(MIME_TYPES['.html'], body.length));
        return res.end(body);
      }
      if (path === PROBE_PAGE || path === PROBE_SCRIPT) {
        const body = Buffer.from(path === PROBE_PAGE ? PROBE_HTML : probeScript);
        res.writeHead(200, pageHeaders(path === PROBE_PAGE ? MIME_TYPES['.html'] : MIME_TYPES['.js'], body.length));
        return res.end(body);
      }
      const file = await findFile(path);
      if (!file) return res.writeHead(400).end('Bad path');
      if (path.startsWith('/assets/') && file === join(distDir, 'index.html')) problems.push(`missing asset: ${path}`);
      const body = await readFile(file);
      res.writeHead(200, pageHeaders(MIME_TYPES[extname(file)] ?? 'application/octet-stream', body.length, path.startsWith('/assets/') && file !== join(distDir, 'index.html')));
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch (error) {
      if (!res.headersSent) sendJson(res, error.status ?? 500, { error: 'internal', message: String(error.message ?? error) });
    }
  });

  // The event socket in shell mode: the upgrade goes on to the stand-in with
  // the bearer token and only the subprotocols that are not a token.
  server.on('upgrade', (req, socket, head) => {
    const refuse = (status, text) => socket.end(`HTTP/1.1 ${status} ${text}\r\nconnection: close\r\ncontent-length: 0\r\n\r\n`);
    const upstream = standin();
    if (mode !== 'shell' || !req.url.startsWith('/api/v1/events')) return refuse(404, 'Not Found');
    if (!hasSession(req, session)) return refuse(401, 'Unauthorized');
    if (!upstream) return refuse(503, 'Service Unavailable');
    const offered = String(req.headers['sec-websocket-protocol'] ?? '').split(',').map((p) => p.trim())
      .filter((p) => p !== '' && !p.startsWith('vantrel-token.'));
    const headers = upstreamHeaders(req, upstream);
    headers.connection = 'Upgrade';
    headers.upgrade = req.headers.upgrade ?? 'websocket';
    if (offered.length > 0) headers['sec-websocket-protocol'] = offered.join(', ');
    const { hostname, port } = new URL(upstream.url);
    const peer = connect({ host: hostname, port: Number(port) });
    const lines = [`GET ${req.url} HTTP/1.1`, ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`), '', ''];
    peer.setTimeout(10_000, () => peer.destroy());
    peer.once('connect', () => {
      peer.setTimeout(0);
      peer.write(lines.join('\r\n'));
      if (head.length > 0) peer.write(head);
      // Streamed both ways unchanged, the stand-in's switching reply included.
      peer.pipe(socket);
      socket.pipe(peer);
    });
    const close = () => {
      peer.destroy();
      socket.destroy();
    };
    peer.on('error', close);
    socket.on('error', close);
    peer.on('close', close);
    socket.on('close', close);
  });

  await new Promise((resolveListen, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolveListen);
  });
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    shellState,
    problems,
    close: () => new Promise((r) => {
      server.closeAllConnections?.();
      server.close(() => r());
    }),
  };
}
