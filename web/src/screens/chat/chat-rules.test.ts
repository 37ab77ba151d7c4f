import { describe, expect, it } from 'vitest';
import { chatModelSchema } from '../../api/records/chat';
import {
  admit_attachments,
  BRIEF_MAX,
  chat_brief,
  chat_file_path,
  chat_file_refusal,
  chat_file_type,
  chat_sub_line,
  chosen_model,
  create_body,
  draft_needs_confirmation,
  opens_safely,
  send_body,
  split_addresses,
  type ComposerChoice,
} from './chat-rules';

const msg = (role: 'user' | 'assistant' | 'note', text: string) => ({ role, text });

describe('chat_brief', () => {
  const long = (i: number) => `${i}`.padEnd(1_000, 'x');
  const forty = Array.from({ length: 40 }, (_, i) => msg(i % 2 ? 'assistant' : 'user', long(i)));

  it.each([
    ['two short messages, notes and blanks left out', [msg('user', ' Hi '), msg('note', 'Switched model'), msg('assistant', '  '), msg('assistant', 'Hello')], 'From a chat:\n\nMe: Hi\n\nModel: Hello'],
    ['nothing to say', [msg('note', 'x')], 'From a chat:'],
  ])('%s', (_name, messages, brief) => {
    expect(chat_brief(messages)).toBe(brief);
  });

  it('drops the oldest of 40 long messages until the rest fit, and says so', () => {
    const brief = chat_brief(forty);
    expect(brief.startsWith('From a chat (earlier messages left out):\n\n')).toBe(true);
    expect(brief.length).toBeLessThanOrEqual(BRIEF_MAX);
    // the newest message is whole, the oldest gone
    expect(brief.endsWith(`Model: ${long(39)}`)).toBe(true);
    expect(brief).not.toContain(`Me: ${long(0)}`);
  });

  it('cuts one message of 30,000 characters, the only one, to the limit', () => {
    const brief = chat_brief([msg('user', 'y'.repeat(30_000))]);
    expect(brief.length).toBe(BRIEF_MAX);
    expect(brief.startsWith('From a chat:\n\nMe: yyy')).toBe(true);
  });
});

const model = (over: Partial<Parameters<typeof chatModelSchema.parse>[0]> = {}) =>
  chatModelSchema.parse({ ref: 'local:a', name: 'a', kind: 'local', line: '', seesImages: false, streams: true, contextTokens: null, ...over });

describe('chosen_model', () => {
  const models = [model({ ref: 'local:a' }), model({ ref: 'local:b', name: 'b' })];
  it.each([
    ['the pick wins', 'local:b', 'local:a', 'local:a', 'local:b'],
    ['then the chat model, even unlisted', null, 'gone:x', 'local:b', 'gone:x'],
    ['then the remembered one when listed', null, null, 'local:b', 'local:b'],
    ['a remembered model no longer listed gives the first', null, null, 'gone:y', 'local:a'],
  ])('%s', (_name, pick, chatModel, remembered, ref) => {
    expect(chosen_model(models, pick, chatModel, remembered)?.ref).toBe(ref);
  });
  it('gives nothing without models or a chat', () => {
    expect(chosen_model([], null, null, 'local:a')).toBeNull();
  });
});

describe('chat_sub_line', () => {
  it.each([
    ['a listed model with its line', { model: 'local:a', modelName: 'a', archivedAt: null }, [{ ref: 'local:a', name: 'Qwen', line: 'on lab' }], 'Qwen · on lab'],
    ['an unlisted Claude reference, archived', { model: 'claude:opus-4', modelName: '', archivedAt: '2026-01-01T00:00:00Z' }, [], 'Claude Opus · archived'],
  ])('%s', (_name, chat, models, line) => {
    expect(chat_sub_line(chat, models)).toBe(line);
  });
});

describe('message bodies', () => {
  const chat = { model: 'local:a', tools: true, thinking: 'normal' as const };
  const choice = (over: Partial<ComposerChoice> = {}): ComposerChoice => ({
    text: 'Hi',
    attachments: [],
    model: 'local:a',
    tools: true,
    toolsDisabled: false,
    thinking: 'normal',
    thinkingPicked: false,
    mail: [],
    ...over,
  });

  it.each([
    ['nothing changed: the text alone', choice(), { text: 'Hi' }],
    ['only the model changed', choice({ model: 'local:b' }), { text: 'Hi', model: 'local:b' }],
    ['tools switched off', choice({ tools: false }), { text: 'Hi', tools: false }],
    ['a model without tools turns them off', choice({ model: 'local:b', toolsDisabled: true }), { text: 'Hi', model: 'local:b', tools: false }],
    ['a deeper thinking level', choice({ thinking: 'deep', thinkingPicked: true }), { text: 'Hi', thinking: 'deep' }],
    ['thinking hidden for the model', choice({ thinking: null }), { text: 'Hi' }],
    ['an attachment', choice({ attachments: [{ name: 'a.txt', mediaType: 'text/plain' as const, data: 'aGk=' }] }), { text: 'Hi', attachments: [{ name: 'a.txt', mediaType: 'text/plain' as const, data: 'aGk=' }] }],
  ])('in a chat, %s', (_name, c, body) => {
    expect(send_body(c, chat)).toEqual(body);
  });

  it.each([
    ['tools on send no tools', choice(), { text: 'Hi', model: 'local:a' }],
    ['tools off send tools false', choice({ tools: false }), { text: 'Hi', model: 'local:a', tools: false }],
    ['a model without tools sends none', choice({ tools: false, toolsDisabled: true }), { text: 'Hi', model: 'local:a' }],
    ['mail accounts go along', choice({ mail: ['work'] }), { text: 'Hi', model: 'local:a', mail: ['work'] }],
    ['a level other than normal', choice({ thinking: 'off' }), { text: 'Hi', model: 'local:a', thinking: 'off' }],
    ['normal picked by hand', choice({ thinkingPicked: true }), { text: 'Hi', model: 'local:a', thinking: 'normal' }],
  ])('for a new chat, %s', (_name, c, body) => {
    expect(create_body(c)).toEqual(body);
  });
});

describe('attachments', () => {
  it.each([
    ['a PDF of 2 MB', { name: 'report.pdf', type: 'application/pdf', size: 2_000_000 }, 'report.pdf is over 1024 KiB'],
    ['exactly 1 MiB', { name: 'a.pdf', type: 'application/pdf', size: 1_048_576 }, null],
    ['a type the API does not take', { name: 'song.mp3', type: 'audio/mpeg', size: 10 }, 'song.mp3: this kind of file cannot be sent'],
    ['no type: plain text', { name: 'notes', type: '', size: 10 }, null],
  ])('%s', (_name, file, refusal) => {
    expect(chat_file_refusal(file)).toBe(refusal);
  });

  it.each([
    [{ name: 'README.MD', type: '' }, 'text/markdown'],
    [{ name: 'log', type: '' }, 'text/plain'],
    [{ name: 'a.png', type: 'image/png' }, 'image/png'],
  ])('the type of %o is %s', (file, type) => {
    expect(chat_file_type(file)).toBe(type);
  });

  it('keeps only the first four when a fifth and sixth arrive', () => {
    const a = (n: number) => ({ name: `f${n}.txt`, mediaType: 'text/plain' as const, data: 'aGk=' });
    const held = [a(1), a(2), a(3)];
    expect(admit_attachments(held, [a(4), a(5), a(6)]).map((x) => x.name)).toEqual(['f1.txt', 'f2.txt', 'f3.txt', 'f4.txt']);
  });
});

describe('mail drafts', () => {
  it.each([
    ['a, b;c\nd', ['a', 'b', 'c', 'd']],
    [' ;, \n', []],
    ['ana@example.com', ['ana@example.com']],
  ])('"%s" holds %o', (text, list) => {
    expect(split_addresses(text)).toEqual(list);
  });

  it.each([
    ['low risk, known recipients', 'low', { newRecipients: [] }, false],
    ['a new recipient', 'low', { newRecipients: ['new@example.com'] }, true],
    ['high risk, draft not found yet', 'high', null, true],
    ['medium risk, draft not found yet', 'medium', null, false],
  ])('%s', (_name, risk, draft, needed) => {
    expect(draft_needs_confirmation(risk, draft)).toBe(needed);
  });
});

describe('chat files', () => {
  it.each([
    ['notes.md', true],
    ['run.sh', false],
    ['Tool.AppImage', false],
    ['start.DESKTOP', false],
    ['app.jar', false],
    ['setup.exe', false],
    ['install.run', false],
    ['firmware.bin', false],
    ['setup.msi', false],
    ['tool.wsf ', false],
    ['icon.pif', false],
    ['report.sh.txt', true],
    ['shell', true],
  ])('%s may be opened: %s', (name, open) => {
    expect(opens_safely(name)).toBe(open);
  });

  it('names the file by its encoded name under the chat', () => {
    expect(chat_file_path('chat 1', 'out/a b&c.csv')).toBe('/api/v1/chats/chat%201/file?name=out%2Fa%20b%26c.csv');
  });
});
