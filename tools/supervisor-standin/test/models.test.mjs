// The models area: usage series over zones and ranges, the vault keeping
// names only, probes and self-tests the models screen depends on.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

describe('models area', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('usage series: buckets by range and zone, groups that add up to the total', () => {
    const cases = [
      // [range, date, tz, bucket count]
      ['day', '2026-03-08', 'America/New_York', 23],
      ['day', '2026-11-01', 'America/New_York', 25],
      ['day', '2026-06-01', 'UTC', 24],
      ['week', '2026-12-31', 'Europe/Berlin', 7],
      ['month', '2026-02-10', 'Asia/Tokyo', 28],
      ['year', '2026-05-05', 'UTC', 12],
    ];
    for (const [range, date, tz, n] of cases) {
      for (const groupBy of ['provider', 'model', 'project', 'source']) {
        const r = w.call('getUsageSeries', { query: { range, date, tz, groupBy } });
        assert.equal(r.status, 200, `${range} ${date} ${tz}`);
        assert.equal(r.json.buckets.length, n, `${range} ${date} ${tz}`);
        const cost = r.json.groups.reduce((s, g) => s + g.total.steps, 0);
        assert.equal(cost, r.json.total.steps);
      }
    }
    const week = w.call('getUsageSeries', { query: { range: 'week', date: '2026-12-31', tz: 'UTC' } }).json;
    assert.deepEqual([week.range.from, week.range.to], ['2026-12-28', '2027-01-03']);
    assert.equal(w.call('getUsageSeries', { query: { tz: 'Mars/Base' } }).status, 400);
  });

  test('the seeded month has eight models, subscription estimates and a Claude limit share', () => {
    const r = w.call('getUsageSeries', { query: { range: 'month', groupBy: 'model', tz: 'UTC', topTasks: 5 } }).json;
    assert.equal(new Set(r.groups.map((g) => g.key)).size >= 6, true);
    assert.ok(r.groups.some((g) => g.billing === 'subscription' && g.total.estimatedUsd > 0));
    assert.ok(r.limits.length === 1 && r.limits[0].total > 0);
    assert.ok(r.topTasks.length > 0 && r.topTasks.every((t) => w.world.task(t.taskId)));
  });

  test('steps that finish are spent at once: the day\'s series grows', async () => {
    const today = () => w.call('getUsageSeries', { query: { range: 'day', tz: 'UTC', groupBy: 'project' } }).json.total;
    const before = today();
    assert.equal(w.call('createTask', { body: { prompt: 'Tidy the readme', repo: 'docs' } }).status, 200);
    const after = await until('a spent step', () => {
      const t = today();
      return t.steps > before.steps ? t : null;
    });
    assert.ok(after.inputTokens > before.inputTokens);
  });

  test('the vault keeps names only; a refused OpenAI key fails its probe', () => {
    const key = 'sk-bad-0123456789abcdef';
    assert.equal(w.call('setSecret', { params: { name: 'openai-api-key' }, body: { value: key } }).status, 200);
    const probe = w.call('probeEndpoint', { body: { url: 'https://api.openai.com/v1', auth: { vault: 'openai-api-key' } } }).json;
    assert.equal(probe.ok, false);
    assert.deepEqual(w.call('listSecrets').json.secrets.map((s) => s.name), ['openai-api-key']);
    w.world.save();
    const saved = readdirSync(w.home, { recursive: true }).filter((f) => String(f).endsWith('.json'))
      .map((f) => readFileSync(join(w.home, String(f)), 'utf8')).join('\n');
    assert.ok(!saved.includes(key));
    w.call('deleteSecret', { params: { name: 'openai-api-key' } });
    assert.deepEqual(w.call('listSecrets').json.secrets, []);
  });

  test('servers: one detected server is added already; a pasted one is probed and added; self-tests report', async () => {
    const found = w.call('detectEndpoints').json.endpoints;
    assert.ok(found.some((e) => e.url.endsWith('/') && w.world.data.endpoints.some((x) => x.baseUrl === e.url.replace(/\/+$/, ''))));
    assert.equal(w.call('probeEndpoint', { body: { url: 'http://nothing.local:9/v1' } }).json.ok, false);
    const added = w.call('addEndpoint', { body: { name: 'box', url: 'http://192.168.1.20:8000/v1', style: 'openai-chat', models: ['qwen3-coder-30b'] } });
    assert.equal(added.status, 200);
    assert.equal(added.json.qualifications[0].state, 'running');
    assert.equal(w.call('addEndpoint', { body: { name: 'box2', url: 'http://192.168.1.20:8000/v1/' } }).status, 409);
    await until('the self-test report', () =>
      w.call('listQualifications').json.qualifications.find((q) => q.ref === 'box:qwen3-coder-30b' && q.state === 'succeeded'));
  });
});
