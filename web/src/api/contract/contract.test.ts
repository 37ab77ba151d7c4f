import { describe, expect, it } from 'vitest';
import { z } from 'zod';
import { API_AREAS, ApiContract, type ApiOperation } from './index';
import { EXPECTED_OPERATIONS, type RequestForm } from './operations.fixture';

const operations = Object.entries(ApiContract) as [string, ApiOperation][];

function path_names(path: string): string[] {
  return [...path.matchAll(/:([A-Za-z_]\w*)/g)].map((m) => m[1]!);
}

function object_keys(schema: z.ZodType | undefined): string[] {
  return schema instanceof z.ZodObject ? Object.keys(schema.shape).sort() : [];
}

describe('the contract against the listed operations', () => {
  it('has every listed operation in its area with its method and path', () => {
    const missing: string[] = [];
    for (const [area, rows] of Object.entries(EXPECTED_OPERATIONS)) {
      const ops = (API_AREAS as Record<string, Record<string, ApiOperation>>)[area] ?? {};
      for (const [name, method, path] of rows) {
        const found = ops[name];
        if (!found || found.method !== method || found.path !== path) {
          missing.push(`${area}: ${name} ${method} ${path}`);
        }
      }
    }
    expect(missing).toEqual([]);
  });

  it('has no operation the list does not name, so a rename cannot hide', () => {
    const listed = new Set(Object.values(EXPECTED_OPERATIONS).flatMap((rows) => rows.map(([n]) => n)));
    expect(operations.map(([name]) => name).filter((name) => !listed.has(name))).toEqual([]);
    expect(Object.keys(ApiContract)).toHaveLength(listed.size);
  });

  it('never has two operations on the same method and path', () => {
    const routes = operations.map(([, op]) => `${op.method} ${op.path}`);
    expect(routes.length - new Set(routes).size).toBe(0);
  });
});

function form_of(op: ApiOperation): RequestForm {
  if (op.query && op.body) return 'both';
  return op.query ? 'query' : op.body ? 'body' : 'none';
}

describe('the documented shape of the whole contract', () => {
  const rows = Object.values(EXPECTED_OPERATIONS).flat();
  const contract = ApiContract as Record<string, ApiOperation>;

  it('carries each operation\'s input the listed way', () => {
    const reshaped = rows
      .filter(([name, , , form]) => contract[name] && form_of(contract[name]) !== form)
      .map(([name, , , form]) => `${name}: listed ${form}, is ${form_of(contract[name]!)}`);
    expect(reshaped).toEqual([]);
  });

  it('holds the documented totals', () => {
    const count = (keep: (op: ApiOperation) => boolean) => operations.filter(([, op]) => keep(op)).length;
    expect(operations).toHaveLength(455);
    expect({
      GET: count((op) => op.method === 'GET'),
      POST: count((op) => op.method === 'POST'),
      PUT: count((op) => op.method === 'PUT'),
      DELETE: count((op) => op.method === 'DELETE'),
    }).toEqual({ GET: 179, POST: 188, PUT: 45, DELETE: 43 });
    expect(count((op) => path_names(op.path).length > 0)).toBe(245);
    expect(count((op) => op.query !== undefined)).toBe(49);
    expect(count((op) => op.body !== undefined)).toBe(167);
    expect(rows.filter(([, , , , called]) => !called)).toHaveLength(47);
  });

  it('has the documented number of operations in each area', () => {
    const sizes = Object.fromEntries(Object.entries(API_AREAS).map(([area, ops]) => [area, Object.keys(ops).length]));
    expect(sizes).toEqual({
      system: 22,
      tasks: 35,
      approvals: 10,
      sessions: 30,
      chats: 19,
      models: 66,
      workers: 13,
      repos: 39,
      memory: 17,
      automations: 14,
      builds: 7,
      extensions: 21,
      tickets: 13,
      commerce: 26,
      business: 49,
      ads: 11,
      designs: 13,
      sharing: 37,
      devices: 13,
    });
  });
});

describe('the form of each operation', () => {
  it.each(operations)('%s names exactly its path parameters', (_name, op) => {
    expect(object_keys(op.params)).toEqual(path_names(op.path).sort());
    expect(op.path.startsWith('/')).toBe(true);
    expect(op.summary.trim()).not.toBe('');
  });

  it('sends no body with a GET', () => {
    expect(operations.filter(([, op]) => op.method === 'GET' && op.body).map(([n]) => n)).toEqual([]);
  });

  it('marks the raw downloads and the large bodies', () => {
    const raw = operations.filter(([, op]) => op.raw).map(([n]) => n);
    expect(raw.sort()).toEqual(['getArtifactContent', 'getChatFile', 'getFilesZip', 'getTicketAttachment']);
    const limits = Object.fromEntries(
      operations.filter(([, op]) => op.bodyLimit).map(([n, op]) => [n, op.bodyLimit]),
    );
    expect(limits).toEqual({
      createTask: 5_657_942,
      testAutomation: 10_551_296,
      createSocialPost: 67_108_864,
      addEmailSubscribers: 8_388_608,
    });
  });
});

describe('query schemas read the texts of a URL', () => {
  const { listTaskEvents, getArtifactContent, listTasks, listEgress, getHardware } = ApiContract;

  it.each([
    ['listTaskEvents without since or limit', listTaskEvents.query, {}, { since: 0, limit: 1000 }],
    ['listTaskEvents from texts', listTaskEvents.query, { since: '7', limit: '5000' }, { since: 7, limit: 5000 }],
    ['listTasks without a query', listTasks.query, {}, { archived: 'exclude' }],
    ['artifact download', getArtifactContent.query, { download: '1' }, { download: '1' }],
    ['egress denied flag', listEgress.query, { denied: 'false' }, { denied: 'false' }],
  ])('accepts %s', (_case, schema, input, expected) => {
    expect(schema.parse(input)).toEqual(expected);
  });

  it.each([
    ['a limit above 5000', listTaskEvents.query, { limit: '5001' }],
    ['a fractional since', listTaskEvents.query, { since: '1.5' }],
    ['a download other than "1"', getArtifactContent.query, { download: 'yes' }],
    ['a boolean that is not "true" or "false"', getHardware.query, { refresh: '1' }],
  ])('refuses %s', (_case, schema, input) => {
    expect(schema.safeParse(input).success).toBe(false);
  });
});
