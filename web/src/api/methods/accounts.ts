import type { accountsOperations } from '../contract/accounts';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof accountsOperations>(() => import('../contract/accounts').then((m) => m.accountsOperations));

/** Named calls of the Claude and Codex accounts and endpoints, one per operation the page uses. */
export function accounts_methods(c: ApiCaller) {
  return {
    startClaudeLogin: () => c.call(ops.startClaudeLogin),
    finishClaudeLogin: (id: string) => c.call(ops.finishClaudeLogin, { params: { id } }),
    claudeLogout: () => c.call(ops.claudeLogout),
    saveClaude: (body: Body<'saveClaude'>) => c.call(ops.saveClaude, { body }),
    startClaudeBrowserLogin: () => c.call(ops.startClaudeBrowserLogin),
    submitClaudeCode: (id: string, code: string) =>
      c.call(ops.submitClaudeCode, { params: { id }, body: { code } }),
    setClaudeApiKey: (key: string) => c.call(ops.setClaudeApiKey, { body: { key } }),
    deleteClaudeApiKey: () => c.call(ops.deleteClaudeApiKey),
    getCodex: () => c.call(ops.getCodex),
    saveCodex: (body: Body<'saveCodex'>) => c.call(ops.saveCodex, { body }),
    codexStatus: () => c.call(ops.codexStatus),
    startCodexLogin: () => c.call(ops.startCodexLogin),
    codexLoginProgress: (id: string) => c.call(ops.codexLoginProgress, { params: { id } }),
    cancelCodexLogin: (id: string) => c.call(ops.cancelCodexLogin, { params: { id } }),
    codexLogout: () => c.call(ops.codexLogout),
    getClaudeAccounts: () => c.call(ops.getClaudeAccounts),
    saveClaudeAccounts: (body: Body<'saveClaudeAccounts'>) =>
      c.call(ops.saveClaudeAccounts, { body }),
    claudeAccountStatus: (name: string) => c.call(ops.claudeAccountStatus, { params: { name } }),
    startClaudeAccountLogin: (name: string) =>
      c.call(ops.startClaudeAccountLogin, { params: { name } }),
    submitClaudeAccountCode: (name: string, id: string, code: string) =>
      c.call(ops.submitClaudeAccountCode, { params: { name, id }, body: { code } }),
    claudeAccountLoginDiagnostics: (name: string) =>
      c.call(ops.claudeAccountLoginDiagnostics, { params: { name } }),
    claudeAccountLogout: (name: string) => c.call(ops.claudeAccountLogout, { params: { name } }),
    setClaudeAccountApiKey: (name: string, key: string) =>
      c.call(ops.setClaudeAccountApiKey, { params: { name }, body: { key } }),
    deleteClaudeAccountApiKey: (name: string) =>
      c.call(ops.deleteClaudeAccountApiKey, { params: { name } }),
    listModelPulls: () => c.call(ops.listModelPulls),
    testClaude: () => c.call(ops.testClaude),
    detectEndpoints: () => c.call(ops.detectEndpoints),
    probeEndpoint: (url: string, auth?: Body<'probeEndpoint'>['auth']) =>
      c.call(ops.probeEndpoint, { body: auth === undefined ? { url } : { url, auth } }),
    addEndpoint: (body: Body<'addEndpoint'>) => c.call(ops.addEndpoint, { body }),
    removeEndpoint: (name: string) => c.call(ops.removeEndpoint, { params: { name } }),
    updateEndpointLimits: (name: string, body: Body<'updateEndpointLimits'>) =>
      c.call(ops.updateEndpointLimits, { params: { name }, body }),
    checkEndpoint: (name: string) => c.call(ops.checkEndpoint, { params: { name } }),
  };
}
