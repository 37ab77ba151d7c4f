// Chats of the stand-in: streamed replies and their stop, files, memory lines,
// mail connections with the cloud ask, and drafts to a new recipient.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

function withWorld(kind, run) {
  return async () => {
    const w = openWorld(contract, kind);
    const live = [];
    w.world.onEvent(({ kind: k, frame }) => { if (k === 'live') live.push(frame); });
    try {
      await run(w, live);
    } finally {
      w.close();
    }
  };
}

const thread = (w, id) => w.call('getChat', { params: { id } }).json;
const create = (w, text, model = 'claude:sonnet', extra = {}) => w.call('createChat', { body: { text, model, ...extra } });

describe('chats', () => {
  test('the demo world lists a model of each kind; the quiet world only its local ones', withWorld('demo', (w) => {
    const kinds = new Set(w.call('listChatModels').json.models.map((m) => m.kind));
    assert.deepEqual([...kinds].sort(), ['claude', 'codex', 'demo', 'local']);
    const quiet = openWorld(contract, 'quiet');
    try {
      assert.deepEqual([...new Set(quiet.call('listChatModels').json.models.map((m) => m.kind))], ['local']);
    } finally {
      quiet.close();
    }
  }));

  test('a reply streams its thinking and text as live frames, shows its tool call, and ends done', withWorld('demo', async (w, live) => {
    const reply = create(w, 'Hello there');
    assert.equal(reply.status, 200);
    const id = reply.json.chat.id;
    assert.equal(reply.json.chat.replying, true);
    const msg = reply.json.messages.at(-1);
    assert.equal(msg.status, 'streaming');
    await until('the tool call', () => thread(w, id).messages.at(-1).toolCalls.length === 1);
    await until('the end of the reply', () => !thread(w, id).chat.replying);
    const done = thread(w, id).messages.at(-1);
    assert.equal(done.status, 'done');
    assert.equal(done.toolCalls[0].ok, true);
    const steps = new Set(live.filter((f) => f.data.taskId === id).map((f) => f.data.stepId));
    assert.deepEqual([...steps].sort(), [msg.id, `${msg.id}:thinking`].sort());
    const text = live.filter((f) => f.data.stepId === msg.id).map((f) => f.data.message.text).join('');
    assert.equal(text, done.text);
    assert.equal(w.call('sendChatMessage', { params: { id }, body: { text: 'again' } }).status, 200);
    assert.equal(w.call('sendChatMessage', { params: { id }, body: { text: 'and again' } }).status, 409);
  }));

  test('Stop cuts a long reply where it got to', withWorld('demo', async (w, live) => {
    const id = create(w, 'Tell me a long story').json.chat.id;
    await until('some text', () => live.some((f) => f.data.taskId === id && !f.data.stepId.endsWith(':thinking')));
    const stopped = w.call('stopChat', { params: { id } }).json;
    assert.equal(stopped.chat.replying, false);
    const last = stopped.messages.at(-1);
    assert.equal(last.status, 'stopped');
    assert.ok(last.text.length > 0 && last.text.length < 1000, `${last.text.length} characters`);
  }));

  test('a reply with files serves them; run.sh among them', withWorld('demo', async (w) => {
    const id = create(w, 'Put it in a file').json.chat.id;
    await until('the end of the reply', () => !thread(w, id).chat.replying);
    assert.deepEqual(thread(w, id).messages.at(-1).files.map((f) => f.name).sort(), ['plan.md', 'run.sh']);
    const file = w.call('getChatFile', { params: { id }, query: { name: 'run.sh', download: '1' } });
    assert.equal(file.status, 200);
    assert.match(file.body.toString(), /^#!\/bin\/sh/);
    assert.match(file.headers['content-disposition'], /attachment/);
    assert.equal(w.call('getChatFile', { params: { id }, query: { name: 'nope.txt' } }).status, 404);
  }));

  test('memory lines change state by their buttons, and forgetting undoes the kept ones', withWorld('demo', (w) => {
    const id = 'demo-chat-offsite';
    const lines = () => thread(w, id).messages.flatMap((m) => m.memory);
    const waiting = lines().find((l) => l.state === 'waiting' && l.kind !== 'howto');
    w.call('chatMemoryAction', { params: { id, noteId: waiting.id }, body: { action: 'save' } });
    assert.equal(lines().find((l) => l.id === waiting.id).state, 'kept');
    assert.equal(w.call('forgetChatMemory', { params: { id } }).json.forgotten, 2);
    assert.ok(lines().every((l) => l.state !== 'kept'));
  }));

  test('a cloud model asks before it reads mail; allowing turns the account on', withWorld('demo', (w) => {
    const id = 'demo-chat-offsite';
    const first = w.call('getChatConnections', { params: { id } }).json;
    assert.ok(first.accounts.length > 0 && first.intro);
    const account = first.accounts[0].account;
    const asked = w.call('setChatConnection', { params: { id }, body: { account, on: true } }).json;
    assert.equal(asked.ask.account, account);
    const allowed = w.call('setChatConnection', { params: { id }, body: { account, cloud: 'allow' } }).json;
    assert.equal(allowed.ask, null);
    assert.equal(allowed.accounts.find((a) => a.account === account).on, true);
  }));

  test('a draft to a new recipient is listed, edited under a new request, and sent only when confirmed', withWorld('demo', async (w) => {
    const id = create(w, 'Write an email about the plan').json.chat.id;
    await until('the draft', () => w.world.data.approvals.some((a) => a.chatId === id && a.action === 'email_draft' && a.status === 'pending'));
    const [draft] = w.call('listChatMailDrafts', { params: { id } }).json.drafts;
    assert.deepEqual(draft.newRecipients, ['new.person@example.invalid']);
    const edited = w.call('editChatMailDraft', { params: { id, approvalId: draft.approvalId }, body: { subject: 'The plan' } }).json;
    assert.notEqual(edited.approvalId, draft.approvalId);
    assert.equal(w.world.approval(draft.approvalId).status, 'rejected');
    const send = (confirmed) => w.call('sendChatMailDraft', { params: { id, approvalId: edited.approvalId }, body: confirmed === undefined ? {} : { confirmed } });
    assert.equal(send().status, 409);
    assert.equal(send(true).json.result, 'sent');
    assert.equal(w.world.approval(edited.approvalId).status, 'approved');
    assert.deepEqual(w.call('listChatMailDrafts', { params: { id } }).json.drafts, []);
  }));
});
