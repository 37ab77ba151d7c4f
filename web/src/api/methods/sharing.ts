import type { sharingOperations } from '../contract/sharing';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof sharingOperations>(() => import('../contract/sharing').then((m) => m.sharingOperations));

/** Named calls of sharing, one per operation the page uses. */
export function sharing_methods(c: ApiCaller) {
  return {
    listGuests: () => c.call(ops.listGuests),
    createGuest: (body: Body<'createGuest'>) => c.call(ops.createGuest, { body }),
    getGuest: (id: string) => c.call(ops.getGuest, { params: { id } }),
    inviteGuest: (id: string) => c.call(ops.inviteGuest, { params: { id } }),
    updateGuest: (id: string, body: Body<'updateGuest'>) =>
      c.call(ops.updateGuest, { params: { id }, body }),
    pauseGuest: (id: string) => c.call(ops.pauseGuest, { params: { id } }),
    resumeGuest: (id: string) => c.call(ops.resumeGuest, { params: { id } }),
    revokeGuest: (id: string) => c.call(ops.revokeGuest, { params: { id } }),
    wipeGuest: (id: string) => c.call(ops.wipeGuest, { params: { id } }),
    setGuestClaude: (id: string, body: Body<'setGuestClaude'>) =>
      c.call(ops.setGuestClaude, { params: { id }, body }),
    getSharing: () => c.call(ops.getSharing),
    setBusy: (body: Body<'setBusy'>) => c.call(ops.setBusy, { body }),
    getMe: () => c.call(ops.getMe),
    getDemoProxy: () => c.call(ops.getDemoProxy),
    listDemoCodes: () => c.call(ops.listDemoCodes),
    createDemoCode: (body: Body<'createDemoCode'>) => c.call(ops.createDemoCode, { body }),
    revokeDemoCode: (name: string) => c.call(ops.revokeDemoCode, { params: { name } }),
    demoCodeUsage: (name: string) => c.call(ops.demoCodeUsage, { params: { name } }),
    getDemoWorker: () => c.call(ops.getDemoWorker),
    deployDemoWorker: (body: Body<'deployDemoWorker'>) => c.call(ops.deployDemoWorker, { body }),
    teardownDemoWorker: () => c.call(ops.teardownDemoWorker),
    getDemoTunnel: () => c.call(ops.getDemoTunnel),
    setupDemoTunnel: (body: Body<'setupDemoTunnel'>) => c.call(ops.setupDemoTunnel, { body }),
    teardownDemoTunnel: () => c.call(ops.teardownDemoTunnel),
    joinDemo: (body: Body<'joinDemo'>) => c.call(ops.joinDemo, { body }),
    demoStatus: () => c.call(ops.demoStatus),
  };
}
