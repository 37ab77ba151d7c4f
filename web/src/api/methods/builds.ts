import type { buildsOperations } from '../contract/builds';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof buildsOperations>(() => import('../contract/builds').then((m) => m.buildsOperations));

/** Named calls of the builds area, one per operation the page uses. */
export function builds_methods(c: ApiCaller) {
  return {
    listBuilds: (query: Query<'listBuilds'> = {}) => c.call(ops.listBuilds, { query }),
    listDeployments: (query: Query<'listDeployments'> = {}) =>
      c.call(ops.listDeployments, { query }),
    listEnvironments: () => c.call(ops.listEnvironments),
    getBuild: (id: string) => c.call(ops.getBuild, { params: { id } }),
    createBuild: (body: Body<'createBuild'>) => c.call(ops.createBuild, { body }),
    getDeployment: (id: string) => c.call(ops.getDeployment, { params: { id } }),
    createDeployment: (body: Body<'createDeployment'>) => c.call(ops.createDeployment, { body }),
  };
}
