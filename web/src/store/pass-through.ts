import { session_transcript, type TranscriptSource } from '../model/transcript';
import type { MethodName, Operation, StoreClient } from './client';

// Actions without a state effect: each forwards to one client operation,
// some shaping the arguments or picking a member of the reply.

export interface Api {
  <K extends MethodName>(name: K): NonNullable<StoreClient[K]>;
  (name: string): Operation;
}
type Method<K extends MethodName> = NonNullable<StoreClient[K]>;
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- an operation called by its name takes its own arguments
type Forward = (api: Api, ...args: any[]) => Promise<any>;

function forward<K extends MethodName>(name: K): (api: Api, ...args: Parameters<Method<K>>) => ReturnType<Method<K>>;
function forward(name: string): Forward;
function forward(name: string): Forward {
  // async: a client without the operation rejects like a failed call rather than throwing at the caller
  return async (api, ...args) => api(name)(...args);
}

const only = <K extends string, V>(key: K, value: V | undefined) =>
  (value === undefined ? {} : { [key]: value }) as Partial<Record<K, V>>;

export const PASS_THROUGH = {
  listTaskFiles: forward('listTaskFiles'),
  listFileVersions: forward('listFileVersions'),
  taskFilesZip: forward('taskFilesZip'),
  copyTaskFiles: forward('copyTaskFiles'),
  listChatModels: forward('listChatModels'),
  listChats: forward('listChats'),
  createChat: forward('createChat'),
  getChat: forward('getChat'),
  sendChatMessage: forward('sendChatMessage'),
  stopChat: forward('stopChat'),
  updateChat: forward('updateChat'),
  deleteChat: forward('deleteChat'),
  chatMemoryAction: forward('chatMemoryAction'),
  getHowto: forward('getHowto'),
  forgetChatMemory: forward('forgetChatMemory'),
  getChatConnections: forward('getChatConnections'),
  setChatConnection: forward('setChatConnection'),
  listChatMailDrafts: forward('listChatMailDrafts'),
  editChatMailDraft: forward('editChatMailDraft'),
  sendChatMailDraft: forward('sendChatMailDraft'),
  listTickets: forward('listTickets'),
  getTicket: forward('getTicket'),
  createTicket: forward('createTicket'),
  updateTicket: forward('updateTicket'),
  draftTicketReply: forward('draftTicketReply'),
  editTicketReply: forward('editTicketReply'),
  escalateTicket: forward('escalateTicket'),
  getTicketReply: forward('getTicketReply'),
  openWeb: forward('openWeb'),
  folderChanges: forward('folderChanges'),
  applySuggestedRoles: forward('applySuggestedRoles'),
  startModelPull: forward('startModelPull'),
  cancelModelPull: forward('cancelModelPull'),
  undoAdsChange: forward('undoAdsChange'),
  pauseAllAds: forward('pauseAllAds'),
  resumeAds: forward('resumeAds'),
  saveAdsPolicy: forward('saveAdsPolicy'),
  optimizeAds: forward('optimizeAds'),
  saveSettings: forward('saveSettings'),
  about: forward('about'),
  setRoleModel: forward('setRoleModel'),
  pinRoleModel: forward('pinRoleModel'),
  setRoleLimits: forward('setRoleLimits'),
  clearRoleModel: forward('clearRoleModel'),
  setSessionRouting: forward('setSessionRouting'),
  setAutoModels: forward('setAutoModels'),
  dismissRoleNotice: forward('dismissRoleNotice'),
  checkImageSight: forward('checkImageSight'),
  checkThinking: forward('checkThinking'),
  sessionHistory: forward('sessionHistory'),
  rewindSession: forward('rewindSession'),
  setSessionModel: forward('setSessionModel'),
  setSessionPreset: forward('setSessionPreset'),
  taskPullRequest: forward('taskPullRequest'),
  taskLiveDiff: forward('taskLiveDiff'),
  taskBrowser: forward('taskBrowser'),
  taskTerminal: forward('taskTerminal'),
  closeTaskPreview: forward('closeTaskPreview'),
  addSessionDir: forward('addSessionDir'),
  setSessionRepo: forward('setSessionRepo'),
  setSessionFast: forward('setSessionFast'),
  sessionGoal: forward('sessionGoal'),
  stopSessionGoal: forward('stopSessionGoal'),
  sessionLoops: forward('sessionLoops'),
  stopSessionLoops: forward('stopSessionLoops'),
  sessionContext: forward('sessionContext'),
  sessionCost: forward('sessionCost'),
  getProjectCost: forward('getProjectCost'),
  getChatCost: forward('getChatCost'),
  getSession: forward('getSession'),
  inputSettings: forward('inputSettings'),
  claudeSetup: forward('claudeSetup'),
  startMode: forward('startMode'),
  listSessions: forward('listSessions'),
  crewHelpers: forward('crewHelpers'),
  addCrewHelper: forward('addCrewHelper'),
  crewHelperAction: forward('crewHelperAction'),
  usage: forward('getUsage'),
  usageSeries: forward('getUsageSeries'),
  taskLedger: forward('getTaskLedger'),
  roles: forward('listRoles'),
  recommendations: forward('getRecommendations'),
  modelPull: forward('getModelPull'),
  adsOverview: forward('getAdsOverview'),
  adsSeries: forward('getAdsSeries'),
  adsPolicy: forward('getAdsPolicy'),
  adsPendingChange: forward('getAdsPendingChange'),
  settings: forward('getSettings'),
  claude: forward('getClaude'),
  claudeLogin: forward('claudeStatus'),
  repoFiles: forward('listRepoFiles'),
  repoFile: forward('readRepoFile'),
  playbooks: forward('listPlaybooks'),
  saveKnowledge: forward('addKnowledge'),
  activity: forward('getActivity'),
  addTicketNote: (api: Api, id: string, text: string) => api('addTicketNote')(id, { text }),
  allowSite: (api: Api, id: string, host: string, remember: boolean, options: { private?: boolean } = {}) =>
    api('allowSite')(id, { host, remember, ...(options.private ? { private: true } : {}) }),
  testAutomation: async (api: Api, name: string, body: Parameters<Method<'testAutomation'>>[1]) => (await api('testAutomation')(name, body)).results,
  hardware: (api: Api, fresh = false) => api('getHardware')(fresh),
  modelProfiles: async (api: Api) => (await api('listModelProfiles')()).profiles,
  roleTable: async (api: Api) => {
    try {
      return await api('getRoleTable')();
    } catch (error) {
      if (error instanceof Error && error.message.startsWith('This client cannot call ')) return null;
      throw error;
    }
  },
  imageSight: async (api: Api) => (await api('listImageSight')()).models,
  thinkingChecks: async (api: Api) => (await api('listThinkingChecks')()).models,
  searchSessions: async (api: Api, q: string, repo?: string) => (await api('searchSessions')({ q, ...only('repo', repo) })).hits,
  searchChats: async (api: Api, q: string) => (await api('searchChats')({ q, limit: 12 })).hits,
  pendingMemories: async (api: Api) => (await api('listMemory')()).pending,
  compactSession: (api: Api, id: string, focus?: string) => api('compactSession')(id, only('focus', focus)),
  recapSession: (api: Api, id: string, since?: string) => api('recapSession')(id, only('since', since)),
  openTaskPreview: (api: Api, id: string, port: number, path = '/') => api('openTaskPreview')(id, { port, path }),
  runTerminalCommand: (api: Api, id: string, command: string) =>
    api('runTerminalCommand')(id, { command, acknowledged: true }),
  requestPush: (api: Api, id: string, branch?: string) => api('requestPush')(id, only('branch', branch)),
  askSideQuestion: (api: Api, id: string, question: string) => api('askSideQuestion')(id, { question }),
  mcpServers: async (api: Api, repo?: string) => (await api('listMcpServers')(repo)).servers,
  ship: async (api: Api) => {
    const [builds, deployments, environments] = await Promise.all([
      api('listBuilds')({ limit: 30 }),
      api('listDeployments')({ limit: 30 }),
      api('listEnvironments')(),
    ]);
    return { builds: builds.builds, deployments: deployments.deployments, environments: environments.environments };
  },
  sessionExport: (api: Api, sessionId: string) => {
    const source: TranscriptSource = {
      getSession: (id) => api('getSession')(id),
      getTask: (id) => api('getTask')(id),
      listTaskEvents: (id, query) => api('listTaskEvents')(id, query),
    };
    return session_transcript(source, sessionId);
  },
} satisfies Record<string, Forward>;

type Tail<T extends unknown[]> = T extends [unknown, ...infer R] ? R : never;
export type PassThroughActions = {
  [K in keyof typeof PASS_THROUGH]: (...args: Tail<Parameters<(typeof PASS_THROUGH)[K]>>) => ReturnType<(typeof PASS_THROUGH)[K]>;
};

