import type { extensionsOperations } from '../contract/extensions';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof extensionsOperations>(() => import('../contract/extensions').then((m) => m.extensionsOperations));

/** Named calls of the extensions area, one per operation the page uses. */
export function extensions_methods(c: ApiCaller) {
  return {
    listMcpServers: (repo?: string) => c.call(ops.listMcpServers, { query: { repo } }),
    listExtensions: () => c.call(ops.listExtensions),
    installExtension: (body: Body<'installExtension'>) => c.call(ops.installExtension, { body }),
    approveExtension: (id: string) => c.call(ops.approveExtension, { params: { id } }),
    rejectExtension: (id: string) => c.call(ops.rejectExtension, { params: { id } }),
    updateExtension: (id: string, body: Body<'updateExtension'>) =>
      c.call(ops.updateExtension, { params: { id }, body }),
    setExtensionEnabled: (id: string, body: Body<'setExtensionEnabled'>) =>
      c.call(ops.setExtensionEnabled, { params: { id }, body }),
    removeExtension: (id: string) => c.call(ops.removeExtension, { params: { id } }),
    addMcpServer: (body: Body<'addMcpServer'>) => c.call(ops.addMcpServer, { body }),
    removeMcpServer: (name: string) => c.call(ops.removeMcpServer, { params: { name } }),
    startMcpLogin: (name: string, body: Body<'startMcpLogin'>) =>
      c.call(ops.startMcpLogin, { params: { name }, body }),
    getMcpLogin: (name: string, login: string) =>
      c.call(ops.getMcpLogin, { params: { name, login } }),
    finishMcpLogin: (name: string, login: string, body: Body<'finishMcpLogin'>) =>
      c.call(ops.finishMcpLogin, { params: { name, login }, body }),
    cancelMcpLogin: (name: string, login: string) =>
      c.call(ops.cancelMcpLogin, { params: { name, login } }),
    logoutMcpServer: (name: string) => c.call(ops.logoutMcpServer, { params: { name } }),
    listChannels: () => c.call(ops.listChannels),
    listChannelPeople: () => c.call(ops.listChannelPeople),
    createChannelPairing: (channel: string) =>
      c.call(ops.createChannelPairing, { params: { channel } }),
    updateChannelSender: (channel: string, senderId: string, body: Body<'updateChannelSender'>) =>
      c.call(ops.updateChannelSender, { params: { channel, senderId }, body }),
    revokeChannelSender: (channel: string, senderId: string) =>
      c.call(ops.revokeChannelSender, { params: { channel, senderId } }),
    updateChannelChat: (channel: string, chatId: string, body: Body<'updateChannelChat'>) =>
      c.call(ops.updateChannelChat, { params: { channel, chatId }, body }),
  };
}
