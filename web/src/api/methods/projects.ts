import type { projectsOperations } from '../contract/projects';
import { lazy_area, type ApiCaller, type Body } from './types';

const ops = lazy_area<typeof projectsOperations>(() => import('../contract/projects').then((m) => m.projectsOperations));

/** Named calls of projects and their access, one per operation the page uses. */
export function projects_methods(c: ApiCaller) {
  return {
    clearProjectCache: (name: string) => c.call(ops.clearProjectCache, { params: { name } }),
    getCodeIndex: (name: string) => c.call(ops.getCodeIndex, { params: { name } }),
    refreshCodeIndex: (name: string, force = false) =>
      c.call(ops.refreshCodeIndex, { params: { name }, body: { force } }),
    searchCodeIndex: (name: string, q: string, options: { path?: string; limit?: number } = {}) =>
      c.call(ops.searchCodeIndex, { params: { name }, query: { q, ...options } }),
    connectGitHost: (body: Body<'connectGitHost'>) => c.call(ops.connectGitHost, { body }),
    getGitSetup: () => c.call(ops.getGitSetup),
    removeGitHost: (host: string) => c.call(ops.removeGitHost, { params: { host } }),
    addRepo: (body: Body<'addRepo'>) => c.call(ops.addRepo, { body }),
    removeRepo: (name: string) => c.call(ops.removeRepo, { params: { name } }),
    listKnowledge: (repo?: string) => c.call(ops.listKnowledge, { query: { repo } }),
    listKnowledgeSuggestions: () => c.call(ops.listKnowledgeSuggestions),
    dismissKnowledgeSuggestion: (id: string) =>
      c.call(ops.dismissKnowledgeSuggestion, { params: { id } }),
    inspectFolder: (body: Body<'inspectFolder'>) => c.call(ops.inspectFolder, { body }),
    openFolder: (body: Body<'openFolder'>) => c.call(ops.openFolder, { body }),
    createProject: (body: Body<'createProject'>) => c.call(ops.createProject, { body }),
    projectOptions: () => c.call(ops.projectOptions),
    hostedRepos: (host: string) => c.call(ops.hostedRepos, { params: { host } }),
    startProject: (body: Body<'startProject'>) => c.call(ops.startProject, { body }),
    projectJob: (id: string) => c.call(ops.projectJob, { params: { id } }),
    getAccess: () => c.call(ops.getAccess),
    setPushRule: (name: string, body: Body<'setPushRule'>) =>
      c.call(ops.setPushRule, { params: { name }, body }),
    addSite: (name: string, host: string) => c.call(ops.addSite, { params: { name }, body: { host } }),
    removeSite: (name: string, host: string) =>
      c.call(ops.removeSite, { params: { name }, body: { host } }),
    addFolder: (name: string, body: Body<'addFolder'>) =>
      c.call(ops.addFolder, { params: { name }, body }),
    removeFolder: (name: string, path: string) =>
      c.call(ops.removeFolder, { params: { name }, body: { path } }),
    getTrust: (name: string) => c.call(ops.getTrust, { params: { name } }),
    setTrust: (name: string, body: Body<'setTrust'>) =>
      c.call(ops.setTrust, { params: { name }, body }),
    lendTool: (name: string, path: string) => c.call(ops.lendTool, { params: { name }, body: { path } }),
    unlendTool: (name: string, path: string) =>
      c.call(ops.unlendTool, { params: { name }, body: { path } }),
    hostActivity: (name: string) => c.call(ops.hostActivity, { params: { name } }),
    undoHostActivity: (id: string) => c.call(ops.undoHostActivity, { params: { id } }),
    openHostBrowser: (url?: string) =>
      c.call(ops.openHostBrowser, { body: url === undefined ? {} : { url } }),
  };
}
