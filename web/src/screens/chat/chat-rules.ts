import { attachmentMediaTypeSchema, MAX_ATTACHMENT_BYTES, type Attachment } from '../../api/records/attachments';
import { CHAT_TEXT_MAX, type Chat, type ChatMessage, type ChatModel, type Thinking } from '../../api/records/chat';
import { chat_model_name } from '../../model/chat-texts';
import { runs_as_program } from '../../model/runnable-types';
import { check_length } from '../../model/validators';

// The chat view's small decisions, kept apart from the components so they read as tables.

export const BRIEF_MAX = 19_000;
const BRIEF_HEAD = 'From a chat:';
const BRIEF_HEAD_CUT = 'From a chat (earlier messages left out):';

/** A chat as the brief of a new task: the newest messages that fit, oldest first. */
export function chat_brief(messages: readonly Pick<ChatMessage, 'role' | 'text'>[]): string {
  const lines = messages
    .filter((m) => m.role !== 'note' && m.text.trim() !== '')
    .map((m) => `${m.role === 'user' ? 'Me' : 'Model'}: ${m.text.trim()}`);
  let size = lines.reduce((n, l) => n + l.length, 0) + Math.max(0, lines.length - 1) * 2;
  let first = 0;
  while (lines.length - first > 1 && BRIEF_HEAD.length + 2 + size > BRIEF_MAX) {
    size -= lines[first]!.length + 2;
    first += 1;
  }
  const head = first > 0 ? BRIEF_HEAD_CUT : BRIEF_HEAD;
  return [head, ...lines.slice(first)].join('\n\n').slice(0, BRIEF_MAX);
}

/**
 * The model a composer talks to: its own pick, else the chat's (listed or not), else the
 * remembered one when listed, else the first listed; null when there is none.
 */
export function chosen_model(
  models: readonly ChatModel[],
  pick: string | null,
  chatModel: string | null,
  remembered: string | null,
): { ref: string; model: ChatModel | null } | null {
  const listed = (ref: string | null) => (ref === null ? undefined : models.find((m) => m.ref === ref));
  const ref = pick ?? chatModel ?? listed(remembered)?.ref ?? models[0]?.ref ?? null;
  return ref === null ? null : { ref, model: listed(ref) ?? null };
}

/** The header's sub-line: the model's name and line, and whether the chat is archived. */
export function chat_sub_line(chat: Pick<Chat, 'model' | 'modelName' | 'archivedAt'>, models: readonly Pick<ChatModel, 'ref' | 'name' | 'line'>[]): string {
  const listed = models.find((m) => m.ref === chat.model);
  let text = listed ? listed.name : chat_model_name(chat.model, chat.modelName || null);
  if (listed?.line) text += ` · ${listed.line}`;
  if (chat.archivedAt) text += ' · archived';
  return text;
}

export type ChatAttachment = Attachment;

export interface ComposerChoice {
  text: string;
  attachments: readonly ChatAttachment[];
  model: string;
  /** the tools switch as shown, and whether the model has none */
  tools: boolean;
  toolsDisabled: boolean;
  /** the thinking level, when its control is shown */
  thinking: Thinking | null;
  /** a level was picked in this composer for this model */
  thinkingPicked: boolean;
  mail: readonly string[];
}

/** The body of a message in an existing chat: only what changes the chat goes with the text. */
export function send_body(choice: ComposerChoice, chat: Pick<Chat, 'model' | 'tools' | 'thinking'>) {
  const tools = choice.tools && !choice.toolsDisabled;
  return {
    text: choice.text,
    ...(choice.attachments.length > 0 ? { attachments: [...choice.attachments] } : {}),
    ...(choice.model !== chat.model ? { model: choice.model } : {}),
    ...(tools !== chat.tools ? { tools } : {}),
    ...(choice.thinking !== null && choice.thinking !== chat.thinking ? { thinking: choice.thinking } : {}),
  };
}

/** The body of a new chat's first message. */
export function create_body(choice: ComposerChoice) {
  return {
    text: choice.text,
    ...(choice.attachments.length > 0 ? { attachments: [...choice.attachments] } : {}),
    model: choice.model,
    ...(!choice.tools && !choice.toolsDisabled ? { tools: false } : {}),
    ...(choice.mail.length > 0 ? { mail: [...choice.mail] } : {}),
    ...(choice.thinking !== null && (choice.thinking !== 'normal' || choice.thinkingPicked) ? { thinking: choice.thinking } : {}),
  };
}

/** Why a message's text cannot be sent: only its length, since a blank one simply does not send. */
export function chat_text_refusal(text: string): string | null {
  const r = check_length(text.trim(), CHAT_TEXT_MAX, 'message');
  return r && `${r} Attach a long text as a file instead.`;
}

export const MAX_CHAT_ATTACHMENTS = 4;
const ACCEPTED: ReadonlySet<string> = new Set(attachmentMediaTypeSchema.options);

/** A file's type as it is sent: its own, else by its name. */
export const chat_file_type = (file: { name: string; type: string }): string =>
  file.type !== '' ? file.type : /\.md$/i.test(file.name) ? 'text/markdown' : 'text/plain';

/** Why a file cannot go with a message, before it is read; null when it can. */
export function chat_file_refusal(file: { name: string; type: string; size: number }): string | null {
  if (!ACCEPTED.has(chat_file_type(file))) return `${file.name}: this kind of file cannot be sent`;
  if (file.size > MAX_ATTACHMENT_BYTES) return `${file.name} is over ${MAX_ATTACHMENT_BYTES / 1024} KiB`;
  return null;
}

/** The held attachments after a pick: the accepted files join, only the first four stay. */
export function admit_attachments(held: readonly ChatAttachment[], accepted: readonly ChatAttachment[]): ChatAttachment[] {
  return [...held, ...accepted].slice(0, MAX_CHAT_ATTACHMENTS);
}

/** Addresses typed into one field: split on commas, semicolons and line breaks. */
export const split_addresses = (text: string) =>
  text
    .split(/[,;\r\n]+/)
    .map((a) => a.trim())
    .filter((a) => a !== '');

/** A draft asks before it is saved or sent when it is high risk or goes to someone new. */
export const draft_needs_confirmation = (risk: string, draft: { newRecipients: readonly string[] } | null) =>
  risk === 'high' || (draft !== null && draft.newRecipients.length > 0);

// Names the desktop would run rather than show: never offered for opening.
export const opens_safely = (name: string) => !runs_as_program(name);

/** The Supervisor path of a file a chat made, as the shell fetches it. */
export const chat_file_path = (chatId: string, name: string) =>
  `/api/v1/chats/${encodeURIComponent(chatId)}/file?name=${encodeURIComponent(name)}`;
