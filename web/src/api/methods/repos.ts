import type { reposOperations } from '../contract/repos';
import { lazy_area, type ApiCaller, type Body } from './types';

export const repos_area = lazy_area<typeof reposOperations>(() => import('../contract/repos').then((m) => m.reposOperations));
const ops = repos_area;

/** Named calls of the repos area, one per operation the page uses. */
export function repos_methods(c: ApiCaller) {
  return {
    listRepos: () => c.call(ops.listRepos),
    listRepoFiles: (name: string) => c.call(ops.listRepoFiles, { params: { name } }),
    readRepoFile: (name: string, path: string) =>
      c.call(ops.readRepoFile, { params: { name }, query: { path } }),
    listPlaybooks: (repo?: string) => c.call(ops.listPlaybooks, { query: { repo } }),
    addKnowledge: (body: Body<'addKnowledge'>) => c.call(ops.addKnowledge, { body }),
    claudeSetup: (name: string) => c.call(ops.claudeSetup, { params: { name } }),
    startMode: (name: string) => c.call(ops.startMode, { params: { name } }),
  };
}
