import type { tasksOperations } from '../contract/tasks';
import { lazy_area, pick, type ApiCaller, type Body, type Query } from './types';
import type { TaskState } from '../records/task';

export const tasks_area = lazy_area<typeof tasksOperations>(() => import('../contract/tasks').then((m) => m.tasksOperations));
const ops = tasks_area;

/** Named calls of the tasks area, one per operation the page uses. */
export function tasks_methods(c: ApiCaller) {
  return {
    createTask: (body: Body<'createTask'>) => c.call(ops.createTask, { body }),
    listTasks: (state?: TaskState, archived?: 'exclude' | 'include') =>
      c.call(ops.listTasks, { query: { state, archived } }),
    getTask: (id: string) => c.call(ops.getTask, { params: { id } }),
    listTaskEvents: (id: string, query: Query<'listTaskEvents'> = {}) =>
      c.call(ops.listTaskEvents, { params: { id }, query }),
    taskPullRequest: (id: string) => c.call(ops.taskPullRequest, { params: { id } }),
    getTaskLedger: (id: string) => c.call(ops.getTaskLedger, { params: { id } }),
    raiseTaskBudget: (id: string, addUsd: number) =>
      c.call(ops.raiseTaskBudget, { params: { id }, body: { addUsd } }),
    steerTask: (id: string, message: string, options: { when?: 'now' | 'after' } = {}) =>
      c.call(ops.steerTask, {
        params: { id },
        body: options.when === undefined ? { message } : { message, when: options.when },
      }),
    cancelFollowUp: (id: string, followUpId: string) =>
      c.call(ops.cancelFollowUp, { params: { id, followUpId } }),
    pauseTask: (id: string) => c.call(ops.pauseTask, { params: { id } }),
    stopTask: (id: string) => c.call(ops.stopTask, { params: { id } }),
    resumeTask: (id: string) => c.call(ops.resumeTask, { params: { id } }),
    crewTask: (id: string, body: Body<'crewTask'>) =>
      c.call(ops.crewTask, { params: { id }, body }),
    crewHelpers: (id: string) => c.call(ops.crewHelpers, { params: { id } }),
    addCrewHelper: (id: string, body: Body<'addCrewHelper'>) =>
      c.call(ops.addCrewHelper, { params: { id }, body }),
    crewHelperAction: (id: string, helper: string, body: Body<'crewHelperAction'>) =>
      c.call(ops.crewHelperAction, { params: { id, helper }, body }),
    answerTask: (id: string, answer: string) => c.call(ops.answerTask, { params: { id }, body: { answer } }),
    fixFinding: (id: string, index: string | number) =>
      c.call(ops.fixFinding, { params: { id, index } }),
    cancelTask: (id: string) => c.call(ops.cancelTask, { params: { id } }),
    setTaskKind: (id: string, body: Body<'setTaskKind'>) =>
      c.call(ops.setTaskKind, { params: { id }, body }),
    artifactContent: (id: string) => c.call(ops.getArtifactContent, { params: { id } }),
    artifactBytes: (id: string) => c.bytes(ops.getArtifactContent, { params: { id } }),
    listTaskFiles: (id: string) => c.call(ops.listTaskFiles, { params: { id } }),
    listFileVersions: (id: string, query: Query<'listFileVersions'>) =>
      c.call(ops.listFileVersions, { params: { id }, query }),
    taskFilesZip: (id: string, query: Query<'getFilesZip'> = {}) =>
      c.bytes(ops.getFilesZip, { params: { id }, query: pick(query, 'origin', 'dir') }),
    copyTaskFiles: (id: string, body: Body<'copyTaskFiles'>) =>
      c.call(ops.copyTaskFiles, { params: { id }, body }),
    taskLiveDiff: (id: string) => c.call(ops.taskLiveDiff, { params: { id } }),
    taskBrowser: (id: string, query: Query<'taskBrowser'> = {}) =>
      c.call(ops.taskBrowser, { params: { id }, query }),
    openTaskPreview: (id: string, body: Body<'openTaskPreview'>) =>
      c.call(ops.openTaskPreview, { params: { id }, body }),
    closeTaskPreview: (id: string) => c.call(ops.closeTaskPreview, { params: { id } }),
    taskTerminal: (id: string) => c.call(ops.taskTerminal, { params: { id } }),
    runTerminalCommand: (id: string, body: Body<'runTerminalCommand'>) =>
      c.call(ops.runTerminalCommand, { params: { id }, body }),
    closeTerminal: (id: string) => c.call(ops.closeTerminal, { params: { id } }),
    requestPush: (id: string, body: Body<'requestPush'>) =>
      c.call(ops.requestPush, { params: { id }, body }),
    allowSite: (id: string, body: Body<'allowSite'>) =>
      c.call(ops.allowSite, { params: { id }, body }),
    openWeb: (id: string) => c.call(ops.openWeb, { params: { id }, body: { confirm: true } }),
  };
}
