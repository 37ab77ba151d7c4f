// The demo world's business connections and levels: what the setup and the
// connections card rely on.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('business in the demo world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('offers connections of each state, and a failing one fails its test', () => {
    const { connections } = w.call('listBusinessConnections', {}).json;
    assert.deepEqual(connections.map((c) => [c.id, c.state, c.origin]), [
      ['cloudflare', 'connected', 'app'], ['google', 'needs_sign_in', 'app'], ['stripe-shop', 'error', 'app'], ['bluesky', 'connected', 'config'],
    ]);
    assert.deepEqual(connections[0].checks.map((c) => c.state), ['yes', 'some', 'no', 'unknown']);
    const test = w.call('testBusinessConnection', { params: { id: 'stripe-shop' } }).json;
    assert.deepEqual([test.ok, test.detail], [false, 'The key was revoked']);
    const forms = w.call('listBusinessServices', {}).json.services.find((s) => s.service === 'payments').forms;
    assert.deepEqual(forms.map((f) => f.provider), ['stripe', 'paddle']);
  });

  test('finishes a sign-in only with its own state', () => {
    const started = w.call('startBusinessSignIn', { params: { id: 'google' } }).json;
    const state = new URL(started.url).searchParams.get('state');
    const finish = (redirectUrl) => w.call('finishBusinessSignIn', { params: { id: 'google', signIn: started.id }, body: { redirectUrl } });
    assert.equal(finish('http://127.0.0.1:5000/callback?code=x&state=other').status, 400);
    const done = finish(`http://127.0.0.1:5000/callback?code=x&state=${state}`);
    assert.deepEqual([done.status, done.json.state], [200, 'done']);
    assert.equal(w.call('listBusinessConnections', {}).json.connections.find((c) => c.id === 'google').state, 'connected');
  });

  test('holds requests of every kind, one waiting, and grants of every state and style; the ceiling counts this month', () => {
    const { requests } = w.call('listBusinessRequests', { query: {} }).json;
    assert.deepEqual(new Set(requests.map((r) => r.kind)), new Set(['funds', 'access', 'signup', 'hire']));
    assert.equal(requests.filter((r) => r.status === 'pending').length, 1);
    const { grants } = w.call('listGrants', { query: { all: true } }).json;
    assert.deepEqual(new Set(grants.map((g) => g.state)), new Set(['active', 'paused', 'revoked', 'expired']));
    assert.deepEqual(new Set(grants.map((g) => g.style)), new Set(['auto', 'per_spend', 'propose']));
    const { ceiling } = w.call('getFunding', {}).json;
    const month = new Date().toISOString().slice(0, 7);
    const spent = w.call('listLedger', { query: {} }).json.entries.filter((e) => e.status === 'spent' && e.at.startsWith(month));
    assert.equal(ceiling.spentThisMonthMicros, spent.reduce((n, e) => n + e.amountMicros, 0));
    // Live monthly money grants only: web's ads and api's docs; not the access grant, nor the ended ones.
    assert.equal(ceiling.grantedMonthlyMicros, 220_000_000);
  });

  test('a level past its end reads as Ask first with when it ended', () => {
    const endsAt = new Date(Date.now() + 60_000).toISOString();
    const terms = { level: 'full_auto', endsAt, poolMicros: 0, currency: 'usd' };
    assert.equal(w.call('setBusinessApprovalLevel', { params: { repo: 'api' }, body: { ...terms, confirm: terms } }).status, 200);
    w.world.data.areas.business.levels.find((l) => l.repo === 'api').endsAt = new Date(Date.now() - 1000).toISOString();
    const view = w.call('getBusinessApprovalLevel', { params: { repo: 'api' } }).json;
    assert.equal(view.level, 'ask_first');
    assert.ok(view.endedAt);
  });
});
