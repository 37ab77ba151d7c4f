import { z } from 'zod';
import {
  countSchema,
  dateTimeSchema,
  nullableDateTime,
  nullableText,
  positiveIntSchema,
  usdSchema,
} from './common';
import { attachmentMediaTypeSchema, attachmentsSchema } from './attachments';

export const thinkingSchema = z.enum(['off', 'normal', 'deep']);
export type Thinking = z.infer<typeof thinkingSchema>;

export const chatSchema = z.object({
  id: z.string(),
  title: z.string(),
  model: z.string(),
  modelName: z.string(),
  modelGone: z.string().optional(),
  replying: z.boolean(),
  remembering: z.boolean().optional(),
  tools: z.boolean().default(false),
  thinking: thinkingSchema.default('normal'),
  activity: nullableText.default(null),
  messages: countSchema,
  source: nullableText.optional(),
  archivedAt: nullableDateTime,
  createdAt: dateTimeSchema,
  updatedAt: dateTimeSchema,
});
export type Chat = z.infer<typeof chatSchema>;

const howtoProposalSchema = z.object({
  slug: nullableText.default(null),
  body: nullableText.default(null),
  why: z.enum(['outside', 'full']).nullable().default(null),
  replaceSlug: nullableText.default(null),
  replaceName: nullableText.default(null),
});

export const chatMemoryLineSchema = z.object({
  id: z.string(),
  kind: z.enum(['fact', 'preference', 'project', 'howto']),
  text: z.string(),
  project: nullableText,
  action: z.enum(['saved', 'updated', 'ask']),
  memoryId: nullableText,
  previous: nullableText.default(null),
  dropped: z
    .object({ text: z.string(), kind: z.string(), project: nullableText })
    .nullable()
    .default(null),
  undone: z.boolean().default(false),
  state: z.enum(['kept', 'undone', 'waiting', 'declined']).default('kept'),
  howto: howtoProposalSchema.nullable().default(null),
});
export type ChatMemoryLine = z.infer<typeof chatMemoryLineSchema>;

const attachmentDescriptionSchema = z.object({
  text: z.string(),
  by: z.string(),
  byName: z.string(),
  forName: z.string(),
  hash: z.string(),
  inputTokens: countSchema.default(0),
  outputTokens: countSchema.default(0),
  costUsd: usdSchema.default(0),
});

export const chatMessageSchema = z.object({
  id: z.string(),
  chatId: z.string(),
  role: z.enum(['user', 'assistant', 'note']),
  text: z.string(),
  model: nullableText,
  thinking: nullableText,
  status: z.enum(['streaming', 'done', 'stopped', 'failed']),
  error: nullableText,
  offerModel: nullableText,
  attachments: z.array(
    z.object({
      name: z.string(),
      mediaType: attachmentMediaTypeSchema,
      kind: z.enum(['image', 'document']),
      description: attachmentDescriptionSchema.optional(),
    }),
  ),
  toolCalls: z
    .array(
      z.object({
        id: z.string(),
        name: z.string(),
        args: z.string(),
        ok: z.boolean().nullable(),
        preview: z.string(),
      }),
    )
    .default([]),
  files: z
    .array(z.object({ name: z.string(), size: countSchema, mediaType: z.string() }))
    .default([]),
  memory: z.array(chatMemoryLineSchema).default([]),
  inputTokens: countSchema,
  outputTokens: countSchema,
  costUsd: usdSchema,
  createdAt: dateTimeSchema,
  endedAt: nullableDateTime,
});
export type ChatMessage = z.infer<typeof chatMessageSchema>;

export const chatThreadSchema = z.object({ chat: chatSchema, messages: z.array(chatMessageSchema) });
export type ChatThread = z.infer<typeof chatThreadSchema>;

export const chatModelSchema = z.object({
  ref: z.string(),
  name: z.string(),
  kind: z.enum(['local', 'demo', 'claude', 'codex']),
  line: z.string(),
  seesImages: z.boolean(),
  streams: z.boolean(),
  contextTokens: positiveIntSchema.nullable(),
  tools: z.boolean().default(true),
  toolsNote: nullableText.default(null),
  thinkingModes: z.array(thinkingSchema).default(['off', 'normal', 'deep']),
  thinkingNote: nullableText.default(null),
  thinkingStart: thinkingSchema.default('normal'),
  memoryNote: z.string().optional(),
  deepNote: nullableText.default(null),
});
export type ChatModel = z.infer<typeof chatModelSchema>;

/** The longest message text a chat takes. */
export const CHAT_TEXT_MAX = 100_000;

const chatMessageFields = {
  text: z.string().trim().min(1).max(CHAT_TEXT_MAX),
  attachments: attachmentsSchema.optional(),
  tools: z.boolean().optional(),
  thinking: thinkingSchema.optional(),
};

export const createChatBodySchema = z.object({
  ...chatMessageFields,
  model: z.string().min(1),
  mail: z.array(z.string().trim().min(1).max(80)).max(20).optional(),
});
export type CreateChatBody = z.input<typeof createChatBodySchema>;

export const sendChatMessageBodySchema = z.object({
  ...chatMessageFields,
  model: z.string().min(1).optional(),
});
export type SendChatMessageBody = z.input<typeof sendChatMessageBodySchema>;

export const updateChatBodySchema = z
  .object({
    title: z.string().trim().min(1).max(200).optional(),
    archived: z.boolean().optional(),
    model: z.string().min(1).optional(),
    tools: z.boolean().optional(),
    thinking: thinkingSchema.optional(),
  })
  .refine((body) => Object.values(body).some((value) => value !== undefined), {
    message: 'Nothing to change',
  });
export type UpdateChatBody = z.input<typeof updateChatBodySchema>;

export const chatConnectionsSchema = z.object({
  available: z.boolean(),
  reason: nullableText,
  noAccounts: z.boolean(),
  intro: nullableText,
  accounts: z.array(
    z.object({
      account: z.string(),
      address: z.string(),
      provider: z.enum(['imap', 'google', 'microsoft']),
      on: z.boolean(),
      state: z.enum(['off', 'on', 'ask', 'blocked']),
      note: nullableText,
    }),
  ),
  ask: z
    .object({ account: z.string(), provider: z.enum(['claude', 'codex']), question: z.string() })
    .nullable(),
});
export type ChatConnections = z.infer<typeof chatConnectionsSchema>;

export const mailDraftSchema = z.object({
  approvalId: z.string(),
  account: z.string(),
  from: z.string(),
  to: z.array(z.string()),
  cc: z.array(z.string()),
  subject: z.string(),
  body: z.string(),
  inReplyTo: nullableText,
  attachments: z.array(z.object({ name: z.string(), size: countSchema })),
  newRecipients: z.array(z.string()),
  readFrom: z.array(z.string()),
  canSend: z.boolean(),
});
export type MailDraft = z.infer<typeof mailDraftSchema>;
