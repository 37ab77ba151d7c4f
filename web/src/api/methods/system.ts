import type { systemOperations } from '../contract/system';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

export const system_area = lazy_area<typeof systemOperations>(() => import('../contract/system').then((m) => m.systemOperations));
const ops = system_area;

/** Named calls of the system area, one per operation the page uses. */
export function system_methods(c: ApiCaller) {
  return {
    health: () => c.call(ops.health),
    about: () => c.call(ops.about),
    networkCheck: () => c.call(ops.networkCheck),
    speed: () => c.call(ops.speed),
    listSecrets: () => c.call(ops.listSecrets),
    setSecret: (name: string, value: string) => c.call(ops.setSecret, { params: { name }, body: { value } }),
    deleteSecret: (name: string) => c.call(ops.deleteSecret, { params: { name } }),
    restartSupervisor: () => c.call(ops.restartSupervisor),
    checkImageRelease: (source?: string) =>
      c.call(ops.checkImageRelease, { query: source === undefined ? {} : { source } }),
    updateImages: (source?: string) =>
      c.call(ops.updateImages, { body: source === undefined ? {} : { source } }),
    imageStatus: () => c.call(ops.imageStatus),
    setAutoImages: (enabled: boolean) => c.call(ops.setAutoImages, { body: { enabled } }),
    listSchedules: () => c.call(ops.listSchedules),
    getKillSwitch: () => c.call(ops.getKillSwitch),
    engageKillSwitch: () => c.call(ops.engageKillSwitch),
    releaseKillSwitch: () => c.call(ops.releaseKillSwitch),
    getAudit: (query: Query<'getAudit'> = {}) => c.call(ops.getAudit, { query }),
    getSettings: () => c.call(ops.getSettings),
    saveSettings: (body: Body<'saveSettings'>) => c.call(ops.saveSettings, { body }),
    systemChecks: () => c.call(ops.systemChecks),
    enableWsl2: () => c.call(ops.enableWsl2),
  };
}
