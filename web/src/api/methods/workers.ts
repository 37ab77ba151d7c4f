import type { workersOperations } from '../contract/workers';
import { lazy_area, type ApiCaller, type Body } from './types';

export const workers_area = lazy_area<typeof workersOperations>(() => import('../contract/workers').then((m) => m.workersOperations));
const ops = workers_area;

/** Named calls of the workers area, one per operation the page uses. */
export function workers_methods(c: ApiCaller) {
  return {
    getActivity: () => c.call(ops.getActivity),
    listWorkers: () => c.call(ops.listWorkers),
    pauseAllWorkers: () => c.call(ops.pauseAllWorkers),
    resumeAllWorkers: () => c.call(ops.resumeAllWorkers),
    pauseWorker: (slot: string | number) => c.call(ops.pauseWorker, { params: { slot } }),
    resumeWorker: (slot: string | number) => c.call(ops.resumeWorker, { params: { slot } }),
    listRoster: () => c.call(ops.listRoster),
    pauseNamedWorker: (worker: string) => c.call(ops.pauseNamedWorker, { params: { worker } }),
    resumeNamedWorker: (worker: string) => c.call(ops.resumeNamedWorker, { params: { worker } }),
    createNamedWorker: (body: Body<'createNamedWorker'>) => c.call(ops.createNamedWorker, { body }),
    updateNamedWorker: (worker: string, body: Body<'updateNamedWorker'>) =>
      c.call(ops.updateNamedWorker, { params: { worker }, body }),
    deleteNamedWorker: (worker: string) => c.call(ops.deleteNamedWorker, { params: { worker } }),
    cloneNamedWorker: (worker: string, name?: string) =>
      c.call(ops.cloneNamedWorker, { params: { worker }, body: name === undefined ? {} : { name } }),
  };
}
