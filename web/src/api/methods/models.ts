import type { modelsOperations } from '../contract/models';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

export const models_area = lazy_area<typeof modelsOperations>(() => import('../contract/models').then((m) => m.modelsOperations));
const ops = models_area;

/** Named calls of the models area, one per operation the page uses. */
export function models_methods(c: ApiCaller) {
  return {
    claudeStatus: () => c.call(ops.claudeStatus),
    getClaude: () => c.call(ops.getClaude),
    listWindows: () => c.call(ops.listWindows),
    getUsage: (days?: number) => c.call(ops.getUsage, { query: { days } }),
    listRoles: () => c.call(ops.listRoles),
    getRoleTable: () => c.call(ops.getRoleTable),
    setAutoModels: (body: Body<'setAutoModels'>) => c.call(ops.setAutoModels, { body }),
    dismissRoleNotice: (id: string) => c.call(ops.dismissRoleNotice, { params: { id } }),
    setRoleModel: (role: string, body: Body<'setRoleModel'>) =>
      c.call(ops.setRoleModel, { params: { role }, body }),
    pinRoleModel: (role: string, pinned: boolean) =>
      c.call(ops.pinRoleModel, { params: { role }, body: { pinned } }),
    setRoleLimits: (role: string, body: Body<'setRoleLimits'>) =>
      c.call(ops.setRoleLimits, { params: { role }, body }),
    clearRoleModel: (role: string) => c.call(ops.clearRoleModel, { params: { role } }),
    qualifyModel: (ref: string) => c.call(ops.qualifyModel, { body: { ref } }),
    listImageSight: () => c.call(ops.listImageSight),
    checkImageSight: (ref: string) => c.call(ops.checkImageSight, { body: { ref } }),
    listThinkingChecks: () => c.call(ops.listThinkingChecks),
    checkThinking: (ref: string) => c.call(ops.checkThinking, { body: { ref } }),
    listQualifications: (ref?: string) => c.call(ops.listQualifications, { query: { ref } }),
    getHardware: (refresh = false) =>
      c.call(ops.getHardware, { query: refresh ? { refresh: 'true' } : {} }),
    listModelProfiles: () => c.call(ops.listModelProfiles),
    getRecommendations: (endpoint?: string) => c.call(ops.getRecommendations, { query: { endpoint } }),
    startModelPull: (body: Body<'startModelPull'>) => c.call(ops.startModelPull, { body }),
    getModelPull: (id: string) => c.call(ops.getModelPull, { params: { id } }),
    cancelModelPull: (id: string) => c.call(ops.cancelModelPull, { params: { id } }),
    applySuggestedRoles: (roles: Body<'applySuggestedRoles'>['roles']) =>
      c.call(ops.applySuggestedRoles, { body: { roles } }),
    listEndpoints: () => c.call(ops.listEndpoints),
    getPreset: () => c.call(ops.getPreset),
    setPreset: (preset: string) => c.call(ops.setPreset, { body: { preset } }),
    listPresets: () => c.call(ops.listPresets),
    savePreset: (name: string, body: Body<'savePreset'>) =>
      c.call(ops.savePreset, { params: { name }, body }),
    deletePreset: (name: string) => c.call(ops.deletePreset, { params: { name } }),
    getUsageSeries: (query: Query<'getUsageSeries'> = {}) => c.call(ops.getUsageSeries, { query }),
    getProjectCost: (repo: string) => c.call(ops.getProjectCost, { query: { repo } }),
    inputSettings: () => c.call(ops.inputSettings),
  };
}
