// Chats with a model: the models of each kind, replies that stream as live
// text (thinking, a tool call, the answer, the chat's activity) and can be
// stopped, files a reply made, memory notes and a how-to, the mail accounts a
// chat may use (a cloud model asks first) and email drafts to a new recipient.
// What a reply carries follows words in the message: "file", "remember",
// "mail"/"email", and "long" for a reply slow enough to stop.
import { fail } from './fail.mjs';

const LOCAL_DEEP = 'Deep thinking is slow on a local model';
const CLOUD_MODELS = [
  { ref: 'claude:sonnet', name: 'Claude Sonnet', kind: 'claude', line: 'Anthropic · your subscription', seesImages: true, streams: true,
    contextTokens: 200000, memoryNote: 'Reads your memory notes', deepNote: 'Deep thinking uses more of your window' },
  { ref: 'codex', name: 'Codex', kind: 'codex', line: 'OpenAI · ChatGPT sign-in', seesImages: false, streams: true,
    contextTokens: 200000, thinkingModes: ['normal'] },
  { ref: 'demo:tiny@demo', name: 'Tiny demo', kind: 'demo', line: 'Demo code: friends', seesImages: false, streams: true,
    contextTokens: 8192, tools: false, toolsNote: 'The demo model answers without tools', thinkingModes: [] },
];
const INTRO = 'Search and read this mailbox, and write drafts. Sending always asks you.';
const NEW_RECIPIENT = 'new.person@example.invalid';
const FILES = {
  'run.sh': { mediaType: 'text/x-shellscript', text: '#!/bin/sh\necho "the offsite plan"\n' },
  'plan.md': { mediaType: 'text/markdown', text: '# Offsite\n\n- Day 1: walk\n- Day 2: plan the year\n' },
};

function message(world, chatId, role, text, over = {}) {
  const at = world.now();
  return {
    id: world.nextId('message'), chatId, role, text, model: null, thinking: null, status: 'done', error: null, offerModel: null,
    attachments: [], toolCalls: [], files: [], memory: [], inputTokens: 0, outputTokens: 0, costUsd: 0, createdAt: at, endedAt: at, ...over,
  };
}

function memoryLines(world) {
  return [
    { id: world.nextId('memline'), kind: 'fact', text: 'The team offsite is in Porto', project: null, action: 'saved', memoryId: 'memory-1',
      previous: null, dropped: null, undone: false, state: 'kept', howto: null },
    { id: world.nextId('memline'), kind: 'preference', text: 'Likes plans as short lists', project: null, action: 'ask', memoryId: null,
      previous: null, dropped: null, undone: false, state: 'waiting', howto: null },
    { id: world.nextId('memline'), kind: 'howto', text: 'Release the storefront', project: null, action: 'ask', memoryId: null,
      previous: null, dropped: null, undone: false, state: 'waiting',
      howto: { slug: 'release-web', body: null, why: null, replaceSlug: null, replaceName: null } },
  ];
}

function seedDemo(world, data) {
  const at = world.now();
  const id = 'demo-chat-offsite';
  world.data.chats.push({
    id, title: 'Plan the team offsite', model: 'claude:sonnet', modelName: 'Claude Sonnet', replying: false, tools: true,
    thinking: 'normal', activity: null, messages: 2, source: null, archivedAt: null, createdAt: at, updatedAt: at,
  });
  world.data.messages.push(
    message(world, id, 'user', 'Write the offsite plan to a file and remember where we go'),
    message(world, id, 'assistant', 'Here is the plan:\n\n1. **Day 1**: a walk by the river\n2. **Day 2**: plan the year\n\nI saved it as `plan.md`, with a small script.', {
      model: 'claude:sonnet', thinking: 'Two days; keep it short.', inputTokens: 1200, outputTokens: 180, costUsd: 0.0123,
      toolCalls: [{ id: 'call-1', name: 'Write', args: JSON.stringify({ path: 'plan.md', content: FILES['plan.md'].text }), ok: true, preview: 'Wrote plan.md' }],
      files: Object.entries(FILES).map(([name, f]) => ({ name, size: Buffer.byteLength(f.text), mediaType: f.mediaType })),
      memory: memoryLines(world),
    }),
  );
  data.files[id] = FILES;
}

function seed(world, kind) {
  const data = { demo: kind === 'demo', files: {}, connections: {}, drafts: [] };
  if (kind === 'demo') seedDemo(world, data);
  return data;
}

function replyPlan(text, tools) {
  const lower = text.toLowerCase();
  const parts = ['Here is what I found.'];
  if (lower.includes('file')) parts.push('I wrote it to `plan.md`, with a small script.');
  if (lower.includes('mail')) parts.push('I drafted the email; it waits for you below.');
  if (lower.includes('remember')) parts.push('I kept a note of it.');
  parts.push('- one point\n- another point');
  if (lower.includes('long')) parts.push(Array.from({ length: 30 }, (_, i) => `Paragraph ${i + 1} goes on about the question.`).join('\n\n'));
  return {
    text: parts.join('\n\n'),
    thinking: 'Let me think about that.',
    tool: tools ? { id: 'call-1', name: 'Read', args: '{"path":"notes.md"}', preview: 'notes.md: 3 lines' } : null,
    files: lower.includes('file'),
    memory: lower.includes('remember'),
    mail: lower.includes('mail'),
    pieces: lower.includes('long') ? 60 : 8,
  };
}

function handlers({ world, agent, data, emit }) {
  const d = () => data('chat');
  const runs = new Map();
  const beat = () => Math.max(20, agent?.stepMs ?? 400);
  const chatOf = (id) => world.data.chats.find((c) => c.id === id) ?? (() => { throw fail.missing('chat', id); })();
  const thread = (id) => ({ chat: chatOf(id), messages: world.data.messages.filter((m) => m.chatId === id) });
  const changed = (chat) => {
    chat.messages = world.data.messages.filter((m) => m.chatId === chat.id).length;
    chat.updatedAt = world.now();
    world.changed();
    emit('chat.changed', { chatId: chat.id, change: 'updated', guestId: null });
  };
  const models = () => {
    const local = world.data.endpoints.flatMap((e) => (e.health?.models ?? []).map((model) => ({
      ref: `${e.name}:${model}`, name: model, kind: 'local', line: `${model} on ${e.name}`, seesImages: false, streams: true,
      contextTokens: 32768, deepNote: LOCAL_DEEP,
    })));
    return d().demo ? [...CLOUD_MODELS, ...local] : local;
  };
  const modelName = (ref) => models().find((m) => m.ref === ref)?.name ?? ref.split(':').pop();
  const live = (chatId, stepId, offset, text) => world.sendLive({
    live: true, at: world.now(), type: 'step.progress',
    data: { taskId: chatId, stepId, message: { type: 'reply_delta', turn: 0, offset, text } },
  });

  function draftFor(chat) {
    const mailbox = world.data.areas?.extensions?.mailboxes?.[0];
    const account = mailbox?.name ?? 'support';
    const approval = world.putApproval({
      id: world.nextId('approval'), taskId: chat.id, chatId: chat.id, action: 'email_draft', risk: 'medium',
      summary: `Save an email to ${NEW_RECIPIENT}: Offsite plan`, status: 'pending', reason: null, decidedBy: null,
      decidedAt: null, createdAt: world.now(),
    }, 'approval.requested');
    d().drafts.push({
      approvalId: approval.id, chatId: chat.id, account, from: mailbox?.address ?? 'support@example.invalid', to: [NEW_RECIPIENT], cc: [],
      subject: 'Offsite plan', body: 'Hi,\n\nHere is the plan for the offsite.\n\nBest', inReplyTo: null, attachments: [],
      newRecipients: [NEW_RECIPIENT], readFrom: [account], canSend: true,
    });
  }

  // One reply, beat by beat: thinking, the tool call and its result, the answer in pieces, the end.
  function stream(chat, msg, plan) {
    const run = { chatId: chat.id, msgId: msg.id, plan, step: 0, sent: 0, timer: null };
    runs.set(chat.id, run);
    const size = Math.ceil(plan.text.length / plan.pieces);
    const next = () => {
      if (runs.get(chat.id) !== run || !world.data.chats.includes(chat)) return;
      const m = world.data.messages.find((x) => x.id === msg.id);
      if (!m) return;
      if (run.step === 0) {
        live(chat.id, `${m.id}:thinking`, 0, plan.thinking);
        chat.activity = 'Thinking';
        changed(chat);
      } else if (run.step === 1 && plan.tool) {
        m.thinking = plan.thinking;
        m.toolCalls = [{ ...plan.tool, ok: null, preview: '' }];
        chat.activity = 'Reading notes.md';
        changed(chat);
      } else if (run.step === 2 && plan.tool) {
        m.toolCalls = [{ ...plan.tool, ok: true }];
        chat.activity = null;
        changed(chat);
      } else if (run.sent < plan.text.length) {
        m.thinking = plan.thinking;
        live(chat.id, m.id, run.sent, plan.text.slice(run.sent, run.sent + size));
        run.sent += size;
      } else {
        Object.assign(m, {
          text: plan.text, thinking: plan.thinking, status: 'done', endedAt: world.now(),
          inputTokens: 300, outputTokens: Math.ceil(plan.text.length / 4), costUsd: m.model?.startsWith('claude') ? 0.0042 : 0,
          files: plan.files ? Object.entries(FILES).map(([name, f]) => ({ name, size: Buffer.byteLength(f.text), mediaType: f.mediaType })) : [],
          memory: plan.memory ? memoryLines(world) : [],
        });
        if (plan.files) d().files[chat.id] = FILES;
        if (plan.mail) draftFor(chat);
        chat.replying = false;
        chat.activity = null;
        runs.delete(chat.id);
        changed(chat);
        return;
      }
      run.step += 1;
      run.timer = setTimeout(next, beat());
      run.timer.unref?.();
    };
    run.timer = setTimeout(next, beat());
    run.timer.unref?.();
  }

  function ask(chat, body, model) {
    if (chat.replying) throw fail.conflict('The answer still streams: stop it first');
    const user = message(world, chat.id, 'user', body.text, {
      attachments: (body.attachments ?? []).map((a) => ({ name: a.name, mediaType: a.mediaType, kind: a.mediaType.startsWith('image/') ? 'image' : 'document' })),
    });
    const reply = message(world, chat.id, 'assistant', '', { model, status: 'streaming', endedAt: null });
    world.data.messages.push(user, reply);
    chat.replying = true;
    chat.activity = null;
    stream(chat, reply, replyPlan(body.text, chat.tools));
  }

  function connections(chat) {
    const held = d().connections[chat.id] ?? {};
    const cloud = models().find((m) => m.ref === chat.model)?.kind;
    const mailboxes = world.data.areas?.extensions?.mailboxes ?? [];
    const accounts = mailboxes.map((m) => {
      const state = held[m.name] ?? 'off';
      return { account: m.name, address: m.address, provider: m.auth === 'oauth' ? 'google' : 'imap', on: state === 'on', state, note: null };
    });
    const asking = accounts.find((a) => a.state === 'ask');
    return {
      available: !chat.source, reason: chat.source ? 'A chat from a chat app cannot read mail' : null, noAccounts: mailboxes.length === 0,
      intro: accounts.some((a) => a.on) ? null : INTRO, accounts,
      ask: asking ? { account: asking.account, provider: cloud === 'codex' ? 'codex' : 'claude', question: `Let ${chat.modelName} read mail from ${asking.account}?` } : null,
    };
  }

  const draftOf = (chatId, approvalId) => {
    const draft = d().drafts.find((x) => x.chatId === chatId && x.approvalId === approvalId);
    const approval = world.approval(approvalId);
    if (!draft || approval?.status !== 'pending') throw fail.missing('mail draft', approvalId);
    return { draft, approval };
  };

  return {
    listChatModels: () => ({ models: models() }),
    createChat: ({ body }) => {
      const chat = {
        id: world.nextId('chat'), title: body.text.split('\n')[0].slice(0, 80), model: body.model, modelName: modelName(body.model),
        replying: false, tools: body.tools ?? models().find((m) => m.ref === body.model)?.tools !== false, thinking: body.thinking ?? 'normal',
        activity: null, messages: 0, source: null, archivedAt: null, createdAt: world.now(), updatedAt: world.now(),
      };
      world.data.chats.unshift(chat);
      if (body.mail?.length) d().connections[chat.id] = Object.fromEntries(body.mail.map((a) => [a, 'on']));
      ask(chat, body, body.model);
      chat.messages = world.data.messages.filter((m) => m.chatId === chat.id).length;
      world.changed();
      emit('chat.changed', { chatId: chat.id, change: 'created', guestId: null });
      return thread(chat.id);
    },
    sendChatMessage: ({ params, body }) => {
      const chat = chatOf(params.id);
      if (body.model && body.model !== chat.model) {
        world.data.messages.push(message(world, chat.id, 'note', `Switched to ${modelName(body.model)}`));
        chat.model = body.model;
        chat.modelName = modelName(body.model);
      }
      if (body.tools !== undefined) chat.tools = body.tools;
      if (body.thinking) chat.thinking = body.thinking;
      ask(chat, body, chat.model);
      changed(chat);
      return thread(chat.id);
    },
    stopChat: ({ params }) => {
      const chat = chatOf(params.id);
      const run = runs.get(chat.id);
      if (run) {
        clearTimeout(run.timer);
        runs.delete(chat.id);
        const m = world.data.messages.find((x) => x.id === run.msgId);
        if (m) Object.assign(m, { text: run.plan.text.slice(0, run.sent), status: 'stopped', endedAt: world.now() });
        chat.replying = false;
        chat.activity = null;
        changed(chat);
      }
      return thread(chat.id);
    },
    getChatFile: ({ params, query }) => {
      chatOf(params.id);
      const file = d().files[params.id]?.[query.name];
      if (!file) throw fail.missing('file', query.name);
      const safe = query.name.replace(/[^A-Za-z0-9._-]/g, '_');
      return {
        raw: true, status: 200, body: Buffer.from(file.text),
        headers: { 'content-type': file.mediaType, 'content-security-policy': 'sandbox', 'x-content-type-options': 'nosniff',
          'content-disposition': `attachment; filename="${safe}"` },
      };
    },
    chatMemoryAction: ({ params, body }) => {
      const chat = chatOf(params.id);
      const line = world.data.messages.filter((m) => m.chatId === chat.id).flatMap((m) => m.memory).find((l) => l.id === params.noteId);
      if (!line) throw fail.missing('memory line', params.noteId);
      line.state = { undo: 'undone', save: 'kept', dismiss: 'declined' }[body.action];
      line.undone = body.action === 'undo';
      changed(chat);
      return thread(chat.id);
    },
    forgetChatMemory: ({ params }) => {
      const chat = chatOf(params.id);
      const kept = world.data.messages.filter((m) => m.chatId === chat.id).flatMap((m) => m.memory).filter((l) => l.state === 'kept');
      for (const line of kept) Object.assign(line, { state: 'undone', undone: true });
      changed(chat);
      return { forgotten: kept.length };
    },
    getChatConnections: ({ params }) => connections(chatOf(params.id)),
    setChatConnection: ({ params, body }) => {
      const chat = chatOf(params.id);
      if (chat.source) throw fail.conflict('A chat from a chat app cannot read mail');
      const held = (d().connections[chat.id] ??= {});
      const cloud = ['claude', 'codex'].includes(models().find((m) => m.ref === chat.model)?.kind);
      if (body.cloud) held[body.account] = body.cloud === 'allow' ? 'on' : 'off';
      else if (body.on !== undefined) held[body.account] = body.on ? (cloud ? 'ask' : 'on') : 'off';
      world.changed();
      return connections(chat);
    },
    listChatMailDrafts: ({ params }) => {
      chatOf(params.id);
      return { drafts: d().drafts.filter((x) => x.chatId === params.id && world.approval(x.approvalId)?.status === 'pending').map(({ chatId: _c, ...x }) => x) };
    },
    editChatMailDraft: ({ params, body }) => {
      const { draft, approval } = draftOf(params.id, params.approvalId);
      Object.assign(draft, Object.fromEntries(Object.entries(body).filter(([, v]) => v !== undefined)));
      draft.newRecipients = [...draft.to, ...draft.cc].filter((a) => a === NEW_RECIPIENT);
      // What is approved is what is saved: the edited email waits under a new request.
      world.putApproval({ ...approval, status: 'rejected', reason: 'Edited', decidedBy: 'owner', decidedAt: world.now() }, 'approval.decided');
      const next = world.putApproval({ ...approval, id: world.nextId('approval'), summary: `Save an email to ${draft.to.join(', ')}: ${draft.subject}`,
        risk: draft.newRecipients.length ? 'medium' : 'low', createdAt: world.now() }, 'approval.requested');
      draft.approvalId = next.id;
      const { chatId: _c, ...shown } = draft;
      return shown;
    },
    sendChatMailDraft: ({ params, body }) => {
      const { draft, approval } = draftOf(params.id, params.approvalId);
      if (draft.newRecipients.length > 0 && body.confirmed !== true) throw fail.conflict('This goes to someone new: confirm it first');
      world.putApproval({ ...approval, status: 'approved', decidedBy: 'owner', decidedAt: world.now() }, 'approval.decided');
      const chat = chatOf(params.id);
      world.data.messages.push(message(world, chat.id, 'note', `Sent "${draft.subject}" to ${draft.to.join(', ')}`));
      changed(chat);
      return { result: 'sent', folder: 'Sent' };
    },
    // A saved draft leaves a note in its chat.
    onDecided: (approval) => {
      if (approval.action !== 'email_draft' || !approval.chatId) return;
      const draft = d().drafts.find((x) => x.approvalId === approval.id);
      const chat = world.data.chats.find((c) => c.id === approval.chatId);
      if (!draft || !chat) return;
      const text = approval.status === 'approved' ? `Saved "${draft.subject}" as a draft in ${draft.account}` : `Did not save "${draft.subject}"`;
      world.data.messages.push(message(world, chat.id, 'note', text));
      changed(chat);
    },
  };
}

export default { name: 'chat', seed, handlers };
