// Answers /api/v1 from the web application's own contract: finds the
// operation by method and path, validates its path parameters, query and body
// (400 with the first problem), runs its handler (or a fixture, or a minimal
// value made from the reply schema) and validates the reply before it goes
// out; a reply that breaks its schema is a loud log line and a 500.
import { minimalReply } from './minimal.mjs';
import { ApiFailure, knownOwner } from './operations.mjs';

export const DEFAULT_BODY_LIMIT = 1024 * 1024;

function issueText(issues) {
  const first = issues[0];
  if (!first) return 'Invalid request';
  const where = first.path?.length ? `${first.path.join('.')}: ` : '';
  return `${where}${first.message}`;
}

function issueList(issues) {
  return issues.slice(0, 20).map((i) => ({ path: i.path ?? [], message: i.message }));
}

export function json(status, value, headers = {}) {
  return { status, headers: { 'content-type': 'application/json', ...headers }, body: Buffer.from(JSON.stringify(value)) };
}

export function errorReply(status, error, message, details) {
  return json(status, details === undefined ? { error, message } : { error, message, details });
}

export function createRouter({ contract, handlers, fixtures, world, log }) {
  const routes = Object.entries(contract).map(([name, op]) => {
    const segments = op.path.split('/').slice(1);
    return { name, op, segments, literals: segments.filter((s) => !s.startsWith(':')).length };
  });
  // A literal segment wins over a parameter in the same place.
  routes.sort((a, b) => b.literals - a.literals);
  const minimalCache = new Map();

  // The route for a method and path, { wrongMethod } when only the method
  // differs, or null when no operation has that path.
  function match(method, path) {
    const pieces = path.split('/').slice(1);
    let wrongMethod = false;
    for (const route of routes) {
      if (route.segments.length !== pieces.length) continue;
      const params = {};
      let ok = true;
      for (let i = 0; i < pieces.length && ok; i += 1) {
        const want = route.segments[i];
        if (want.startsWith(':')) {
          if (pieces[i] === '') ok = false;
          else params[want.slice(1)] = pieces[i];
        } else if (want !== pieces[i]) ok = false;
      }
      if (!ok) continue;
      if (route.op.method !== method) {
        wrongMethod = true;
        continue;
      }
      return { route, params };
    }
    return wrongMethod ? { wrongMethod } : null;
  }

  function parse(schema, value, what) {
    if (!schema) return { value };
    const parsed = schema.safeParse(value);
    if (parsed.success) return { value: parsed.data };
    return { failure: errorReply(400, 'invalid_request', `${what}: ${issueText(parsed.error.issues)}`,
      { issues: issueList(parsed.error.issues) }) };
  }

  function reply(route, value) {
    const { name, op } = route;
    if (value?.raw) {
      if (!op.raw) {
        log(`ERROR: ${name} is not a raw operation but its handler gave raw bytes`);
        return errorReply(500, 'invalid_reply', `The stand-in's reply to ${name} broke the contract`);
      }
      return { status: value.status, headers: value.headers, body: value.body };
    }
    const checked = op.response.safeParse(value);
    if (!checked.success) {
      log(`ERROR: the reply to ${name} breaks its schema: ${issueText(checked.error.issues)}`);
      return errorReply(500, 'invalid_reply', `The stand-in's reply to ${name} broke the contract`,
        { issues: issueList(checked.error.issues) });
    }
    return json(200, value);
  }

  function fallback(route, ctx) {
    const fixture = fixtures[route.name];
    if (fixture) return fixture(ctx);
    if (route.op.raw) return { raw: true, status: 200, headers: { 'content-type': 'application/octet-stream',
      'content-security-policy': 'sandbox', 'x-content-type-options': 'nosniff',
      'content-disposition': 'attachment; filename="download"' }, body: Buffer.alloc(0) };
    if (!minimalCache.has(route.name)) minimalCache.set(route.name, minimalReply(route.op.response));
    return structuredClone(minimalCache.get(route.name));
  }

  // method, the path after /api/v1, its URLSearchParams and the body bytes.
  function answer(found, search, bodyBytes) {
    const { route } = found;
    const { op } = route;
    const rawParams = {};
    for (const [key, value] of Object.entries(found.params)) {
      try {
        rawParams[key] = decodeURIComponent(value);
      } catch {
        return errorReply(400, 'invalid_request', `The path parameter "${key}" is not valid percent-encoding`);
      }
    }
    const params = parse(op.params, rawParams, 'path');
    if (params.failure) return params.failure;
    const query = parse(op.query, Object.fromEntries(search), 'query');
    if (query.failure) return query.failure;
    let body;
    if (op.body) {
      const text = bodyBytes.toString('utf8');
      let value;
      if (text.trim() !== '') {
        try {
          value = JSON.parse(text);
        } catch {
          return errorReply(400, 'invalid_json', 'The request body is not JSON');
        }
      }
      body = parse(op.body, value, 'body');
      if (body.failure) return body.failure;
    }
    const ctx = { params: params.value ?? {}, query: query.value ?? {}, body: body?.value };
    try {
      knownOwner(world, op.path, ctx.params);
      const handler = handlers[route.name];
      return reply(route, handler ? handler(ctx) : fallback(route, ctx));
    } catch (error) {
      if (error instanceof ApiFailure) return errorReply(error.status, error.code, error.message, error.details);
      log(`ERROR: ${route.name} failed: ${error.stack ?? error}`);
      return errorReply(500, 'internal', `The stand-in failed on ${route.name}: ${error.message}`);
    }
  }

  return { match, answer };
}
