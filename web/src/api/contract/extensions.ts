import { z } from 'zod';
import { idSchema, okReplySchema, secretNameSchema, trimmedText } from '../records/common';
import {
  channelChatSchema,
  channelPairingSchema,
  channelSchema,
  channelSenderSchema,
  extensionSchema,
  mcpLoginSchema,
  pendingExtensionSchema,
} from '../records/extensions';
import { mcpServerSchema } from '../records/projects';
import { idParams, ids, op } from './operation';

const installReply = z.object({
  pending: pendingExtensionSchema.nullable(),
  extension: extensionSchema.nullable(),
});
const serverParams = z.object({ name: idSchema });
const loginParams = ids('name', 'login');
const senderParams = ids('channel', 'senderId');

const mcpServerSpec = z.union([
  z.object({
    type: z.literal('stdio').optional(),
    command: z.string().min(1).max(4096),
    args: z.array(z.string().max(4096)).max(100).optional(),
    env: z.record(z.string(), z.string()),
  }),
  z.object({
    type: z.enum(['http', 'sse']),
    url: z.url({ protocol: /^https?$/ }),
    headers: z.record(z.string(), z.string()),
  }),
]);

export const extensionsOperations = {
  listExtensions: op({
    method: 'GET',
    path: '/extensions',
    summary: 'Installed extensions with their approved permissions, and installs waiting for approval',
    response: z.object({ extensions: z.array(extensionSchema), pending: z.array(pendingExtensionSchema) }),
  }),
  installExtension: op({
    method: 'POST',
    path: '/extensions',
    summary:
      'Fetches, verifies and validates an extension (or imports a Claude Code plugin, Agent Skills or MCP config); it waits for the user to approve its permissions',
    body: z.object({ spec: trimmedText(2000), repo: z.string().min(1).optional() }),
    response: installReply,
  }),
  approveExtension: op({
    method: 'POST',
    path: '/extensions/pending/:id/approve',
    summary: 'Approves a pending install or update with the permissions it showed, and installs it',
    params: idParams,
    response: extensionSchema,
  }),
  rejectExtension: op({
    method: 'POST',
    path: '/extensions/pending/:id/reject',
    summary: 'Rejects a pending install or update; nothing is installed',
    params: idParams,
    response: okReplySchema,
  }),
  updateExtension: op({
    method: 'POST',
    path: '/extensions/:id/update',
    summary:
      'Fetches the extension again (or from a new spec); an update that adds permissions waits for approval and shows the difference',
    params: idParams,
    body: z.object({ spec: trimmedText(2000).optional() }),
    response: installReply,
  }),
  setExtensionEnabled: op({
    method: 'POST',
    path: '/extensions/:id/enabled',
    summary: 'Switches an extension on or off globally, for one repo or for one guest',
    params: idParams,
    body: z
      .object({
        scope: z.enum(['global', 'repo', 'guest']),
        name: z.string().min(1).optional(),
        tool: z.string().min(1).optional(),
        enabled: z.boolean(),
      })
      .refine((b) => b.scope === 'global' || b.name !== undefined, {
        message: 'repo and guest scopes need a name',
        path: ['name'],
      })
      .refine((b) => b.tool === undefined || b.scope === 'global', {
        message: 'a tool is switched globally',
        path: ['tool'],
      }),
    response: extensionSchema,
  }),
  removeExtension: op({
    method: 'DELETE',
    path: '/extensions/:id',
    summary: 'Uninstalls an extension: its files, lockfile entry and switches',
    params: idParams,
    response: okReplySchema,
  }),
  listMcpServers: op({
    method: 'GET',
    path: '/mcp/servers',
    summary:
      'MCP servers a repo\'s tasks get: attached with Vantrel, from extensions, and the repo\'s approved .mcp.json',
    query: z.object({ repo: z.string().min(1).optional() }),
    response: z.object({ servers: z.array(mcpServerSchema) }),
  }),
  addMcpServer: op({
    method: 'POST',
    path: '/mcp/servers',
    summary:
      'Attaches an MCP server (stdio or HTTP) to a repo or to every repo; its hosts and secrets are approved by this request',
    body: z
      .object({
        name: z
          .string()
          .regex(/^[\w.-]+$/, 'letters, digits, ".", "_" and "-" only')
          .refine((name) => name !== 'vantrel', {
            message: '"vantrel" is the name of Vantrel\'s own MCP server',
          }),
        repo: z.string().min(1).optional(),
        server: mcpServerSpec.optional(),
        fromProject: z.boolean().default(false),
        allowHosts: z.array(z.string().min(1)).default([]),
      })
      .refine((b) => (b.server !== undefined) !== b.fromProject, {
        message: 'give either a server or fromProject',
      })
      .refine((b) => !b.fromProject || b.repo !== undefined, {
        message: 'fromProject needs the repo',
        path: ['repo'],
      }),
    response: extensionSchema,
  }),
  removeMcpServer: op({
    method: 'DELETE',
    path: '/mcp/servers/:name',
    summary: 'Detaches an MCP server attached with Vantrel',
    params: serverParams,
    response: okReplySchema,
  }),
  startMcpLogin: op({
    method: 'POST',
    path: '/mcp/servers/:name/login',
    summary:
      'Starts an OAuth login for an HTTP MCP server attached with Vantrel: discovery, registration, PKCE; returns the page to open',
    params: serverParams,
    body: z.object({
      clientId: z.string().min(1).max(512).optional(),
      clientSecretVault: secretNameSchema.optional(),
    }),
    response: mcpLoginSchema,
  }),
  getMcpLogin: op({
    method: 'GET',
    path: '/mcp/servers/:name/login/:login',
    summary: 'Where an MCP server login stands',
    params: loginParams,
    response: mcpLoginSchema,
  }),
  finishMcpLogin: op({
    method: 'POST',
    path: '/mcp/servers/:name/login/:login/finish',
    summary:
      'Finishes an MCP server login with the address the browser ended on, when the browser could not reach this machine',
    params: loginParams,
    body: z.object({ redirectUrl: z.string().min(1).max(8192) }),
    response: mcpLoginSchema,
  }),
  cancelMcpLogin: op({
    method: 'DELETE',
    path: '/mcp/servers/:name/login/:login',
    summary: 'Cancels an MCP server login in progress',
    params: loginParams,
    response: mcpLoginSchema,
  }),
  logoutMcpServer: op({
    method: 'DELETE',
    path: '/mcp/servers/:name/login',
    summary: "Logs out of an HTTP MCP server: its tokens and Vantrel's registration leave the vault",
    params: serverParams,
    response: okReplySchema,
  }),
  listChannels: op({
    method: 'GET',
    path: '/channels',
    summary: 'Installed chat channels and how each is doing',
    response: z.object({ channels: z.array(channelSchema) }),
  }),
  listChannelPeople: op({
    method: 'GET',
    path: '/channels/people',
    summary: 'Everyone paired to a chat channel, and the chats it talks in',
    response: z.object({ senders: z.array(channelSenderSchema), chats: z.array(channelChatSchema) }),
  }),
  createChannelPairing: op({
    method: 'POST',
    path: '/channels/:channel/pairing',
    summary: 'A one-time code a person sends the bot in a direct chat to be allowed to talk to it',
    params: z.object({ channel: idSchema }),
    response: channelPairingSchema,
  }),
  updateChannelSender: op({
    method: 'POST',
    path: '/channels/:channel/senders/:senderId',
    summary: 'Lets a paired person approve from chat (never high-risk approvals), or stops it',
    params: senderParams,
    body: z.object({ approver: z.boolean() }),
    response: channelSenderSchema,
  }),
  revokeChannelSender: op({
    method: 'DELETE',
    path: '/channels/:channel/senders/:senderId',
    summary: 'Revokes a paired person: their messages are ignored from now on',
    params: senderParams,
    response: channelSenderSchema,
  }),
  updateChannelChat: op({
    method: 'POST',
    path: '/channels/:channel/chats/:chatId',
    summary: 'Switches a group chat on or off',
    params: ids('channel', 'chatId'),
    body: z.object({ enabled: z.boolean() }),
    response: channelChatSchema,
  }),
} as const;
