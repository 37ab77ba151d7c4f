import type { sessionsOperations } from '../contract/sessions';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';
import type { SessionRouting } from '../records/routing';

const ops = lazy_area<typeof sessionsOperations>(() => import('../contract/sessions').then((m) => m.sessionsOperations));

/** Named calls of the sessions area, one per operation the page uses. */
export function sessions_methods(c: ApiCaller) {
  return {
    listSessions: (query: Query<'listSessions'> = {}) => c.call(ops.listSessions, { query }),
    getSession: (id: string) => c.call(ops.getSession, { params: { id } }),
    continueSession: (id: string, body: Body<'continueSession'>) =>
      c.call(ops.continueSession, { params: { id }, body }),
    searchSessions: (query: Query<'searchSessions'>) => c.call(ops.searchSessions, { query }),
    sessionHistory: (id: string) => c.call(ops.sessionHistory, { params: { id } }),
    rewindSession: (id: string, body: Body<'rewindSession'>) =>
      c.call(ops.rewindSession, { params: { id }, body }),
    forkSession: (id: string, body: Body<'forkSession'>) =>
      c.call(ops.forkSession, { params: { id }, body }),
    compactSession: (id: string, body: Body<'compactSession'>) =>
      c.call(ops.compactSession, { params: { id }, body }),
    setSessionModel: (id: string, model: string | null) =>
      c.call(ops.setSessionModel, { params: { id }, body: { model } }),
    setSessionPreset: (id: string, preset: string | null) =>
      c.call(ops.setSessionPreset, { params: { id }, body: { preset } }),
    setSessionRouting: (id: string, routing: SessionRouting | null) =>
      c.call(ops.setSessionRouting, { params: { id }, body: { routing } }),
    setSessionRepo: (id: string, repo: string) => c.call(ops.setSessionRepo, { params: { id }, body: { repo } }),
    addSessionDir: (id: string, dir: string) => c.call(ops.addSessionDir, { params: { id }, body: { dir } }),
    setSessionFast: (id: string, fast: boolean) => c.call(ops.setSessionFast, { params: { id }, body: { fast } }),
    setSessionBypass: (id: string, on: boolean, web?: boolean) =>
      c.call(ops.setSessionBypass, { params: { id }, body: web === undefined ? { on } : { on, web } }),
    sessionGoal: (id: string) => c.call(ops.getSessionGoal, { params: { id } }),
    setSessionGoal: (id: string, body: Body<'setSessionGoal'>) =>
      c.call(ops.setSessionGoal, { params: { id }, body }),
    stopSessionGoal: (id: string) => c.call(ops.stopSessionGoal, { params: { id } }),
    sessionLoops: (id: string) => c.call(ops.listSessionLoops, { params: { id } }),
    addSessionLoop: (id: string, body: Body<'addSessionLoop'>) =>
      c.call(ops.addSessionLoop, { params: { id }, body }),
    stopSessionLoops: (id: string) => c.call(ops.stopSessionLoops, { params: { id } }),
    askSideQuestion: (id: string, body: Body<'askSideQuestion'>) =>
      c.call(ops.askSideQuestion, { params: { id }, body }),
    recapSession: (id: string, body: Body<'recapSession'>) =>
      c.call(ops.recapSession, { params: { id }, body }),
    sessionContext: (id: string) => c.call(ops.sessionContext, { params: { id } }),
    sessionCost: (id: string) => c.call(ops.sessionCost, { params: { id } }),
    checkpointUsage: () => c.call(ops.checkpointUsage),
    pruneCheckpoints: (body: Body<'pruneCheckpoints'>) => c.call(ops.pruneCheckpoints, { body }),
    deleteSession: (id: string) => c.call(ops.deleteSession, { params: { id } }),
    archiveSession: (id: string) => c.call(ops.archiveSession, { params: { id } }),
    unarchiveSession: (id: string) => c.call(ops.unarchiveSession, { params: { id } }),
  };
}
