import { buildsOperations as ops } from '../contract/builds';
import type { ApiCaller, Body, Query } from './types';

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
