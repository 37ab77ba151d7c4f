// The automations area: the dry run judges sender and subject on seeded or
// pasted mail, pausing follows the pause owner, and mailbox sign-ins keep to
// their provider, their state and their time.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('automations in the demo world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('a dry run over the five seeded emails judges each one', () => {
    const r = w.call('testAutomation', { params: { name: 'invoices' }, body: { recent: 5 } });
    assert.equal(r.status, 200);
    const seen = r.json.results.map((x) => [x.gate.allowed, x.matched]);
    assert.deepEqual(seen, [[true, true], [true, true], [true, false], [false, false], [true, false]]);
    assert.equal(r.json.results[3].gate.detail, 'stranger@elsewhere.example.invalid is not listed');
  });

  test('a pasted email is read by its headers', () => {
    const raw = 'From: "Acme" <billing@acme.example.invalid>\r\nSubject: Invoice 9\r\n\r\nPlease pay.';
    const [one] = w.call('testAutomation', { params: { name: 'invoices' }, body: { raw } }).json.results;
    assert.equal(one.email.from, 'billing@acme.example.invalid');
    assert.equal(one.email.fromName, 'Acme');
    assert.equal(one.matched, true);
    assert.equal(one.email.size, Buffer.byteLength(raw));
    const limited = w.call('testAutomation', { params: { name: 'newsletters' }, body: { raw: 'From: a@news.example.invalid\r\n\r\n' } }).json.results[0];
    assert.match(limited.limit, /limit is 10/);
  });

  test('pausing: config-off refuses, others pause and resume', () => {
    assert.equal(w.call('pauseAutomation', { params: { name: 'old-forward' } }).status, 409);
    assert.equal(w.call('pauseAutomation', { params: { name: 'invoices' } }).json.pausedBy, 'owner');
    const resumed = w.call('resumeAutomation', { params: { name: 'newsletters' } }).json;
    assert.deepEqual([resumed.paused, resumed.pausedBy], [false, null]);
  });

  test('only a Microsoft mailbox signs in with a code, which completes by itself', () => {
    assert.equal(w.call('startMailboxSignIn', { params: { name: 'owner' }, body: { flow: 'device' } }).status, 400);
    const s = w.call('startMailboxSignIn', { params: { name: 'work' }, body: { flow: 'device' } }).json;
    assert.ok(s.userCode && s.verificationUri && s.url === null);
    const poll = () => w.call('getMailboxSignIn', { params: { name: 'work', id: s.id } }).json.state;
    assert.deepEqual([poll(), poll(), poll()], ['pending', 'pending', 'signed_in']);
  });

  test('a browser sign-in waits for the address that carries its state', () => {
    const s = w.call('startMailboxSignIn', { params: { name: 'owner' }, body: { flow: 'browser' } }).json;
    const at = { name: 'owner', id: s.id };
    for (let i = 0; i < 4; i += 1) assert.equal(w.call('getMailboxSignIn', { params: at }).json.state, 'pending');
    assert.equal(w.call('finishMailboxSignIn', { params: at, body: { redirectUrl: 'http://127.0.0.1:9/?state=other' } }).status, 400);
    const state = new URL(s.url).searchParams.get('state');
    const done = w.call('finishMailboxSignIn', { params: at, body: { redirectUrl: `http://127.0.0.1:9/?code=1&state=${state}` } }).json;
    assert.equal(done.account, 'owner@example.invalid');
    assert.equal(w.call('signOutMailbox', { params: { name: 'owner' } }).json.signedIn, false);
  });

  test('checks give yes, no and unknown by provider', () => {
    const m = w.call('checkMailbox', { params: { name: 'work' } }).json;
    assert.deepEqual(m.checks.map((c) => c.state), ['yes', 'yes', 'yes', 'no']);
  });
});

test('a sign-in past its time reads expired', () => {
  process.env.VANTREL_STANDIN_SIGNIN_MS = '1';
  const w = openWorld(contract, 'demo');
  try {
    const s = w.call('startMailboxSignIn', { params: { name: 'work' }, body: { flow: 'browser' } }).json;
    const until = Date.now() + 5;
    while (Date.now() < until);
    assert.equal(w.call('getMailboxSignIn', { params: { name: 'work', id: s.id } }).json.state, 'expired');
  } finally {
    delete process.env.VANTREL_STANDIN_SIGNIN_MS;
    w.close();
  }
});

test('the demo help desk: a desk without a repo refuses an escalation and the ticket stays as it was', () => {
  const w = openWorld(contract, 'demo');
  try {
    const refused = w.call('escalateTicket', { params: { id: 'ticket-1006' }, body: {} });
    assert.equal(refused.status, 409);
    assert.match(refused.json.message, /Desk “sales” has no repo/);
    assert.equal(w.call('getTicket', { params: { id: 'ticket-1006' } }).json.ticket.escalationTaskId, null);
    const escalated = w.call('escalateTicket', { params: { id: 'ticket-1001' }, body: {} }).json;
    assert.equal(w.world.task(escalated.taskId).repo, 'web');
  } finally {
    w.close();
  }
});
