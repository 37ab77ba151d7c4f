import type { devicesOperations } from '../contract/devices';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof devicesOperations>(() => import('../contract/devices').then((m) => m.devicesOperations));

/** Named calls of devices, one per operation the page uses. */
export function devices_methods(c: ApiCaller) {
  return {
    listDevices: () => c.call(ops.listDevices),
    revokeDevice: (id: string) => c.call(ops.revokeDevice, { params: { id } }),
    listCoordinators: () => c.call(ops.listCoordinators),
    createCoordinator: (body: Body<'createCoordinator'>) => c.call(ops.createCoordinator, { body }),
    revokeCoordinator: (name: string) => c.call(ops.revokeCoordinator, { params: { name } }),
    createPairing: () => c.call(ops.createPairing),
    getRelay: () => c.call(ops.getRelay),
    setRelay: (body: Body<'setRelay'>) => c.call(ops.setRelay, { body }),
    checkRelay: () => c.call(ops.checkRelay),
  };
}
