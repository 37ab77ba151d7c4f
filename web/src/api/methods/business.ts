import type { businessOperations } from '../contract/business';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof businessOperations>(() => import('../contract/business').then((m) => m.businessOperations));

/** Named calls of the business area, one per operation the page uses. */
export function business_methods(c: ApiCaller) {
  return {
    listBusinessServices: () => c.call(ops.listBusinessServices),
    listBusinessConnections: () => c.call(ops.listBusinessConnections),
    addBusinessConnection: (body: Body<'addBusinessConnection'>) =>
      c.call(ops.addBusinessConnection, { body }),
    testBusinessConnection: (id: string) => c.call(ops.testBusinessConnection, { params: { id } }),
    removeBusinessConnection: (id: string) =>
      c.call(ops.removeBusinessConnection, { params: { id } }),
    getBusinessAccount: (id: string) => c.call(ops.getBusinessAccount, { params: { id } }),
    saveBusinessAccount: (id: string, body: Body<'saveBusinessAccount'>) =>
      c.call(ops.saveBusinessAccount, { params: { id }, body }),
    startBusinessSignIn: (id: string) => c.call(ops.startBusinessSignIn, { params: { id } }),
    getBusinessSignIn: (id: string, signIn: string) =>
      c.call(ops.getBusinessSignIn, { params: { id, signIn } }),
    finishBusinessSignIn: (id: string, signIn: string, body: Body<'finishBusinessSignIn'>) =>
      c.call(ops.finishBusinessSignIn, { params: { id, signIn }, body }),
    listBusinessActions: (query: Query<'listBusinessActions'> = {}) =>
      c.call(ops.listBusinessActions, { query }),
    listBusinessProfiles: () => c.call(ops.listBusinessProfiles),
    updateBusinessProfile: (repo: string, body: Body<'updateBusinessProfile'>) =>
      c.call(ops.updateBusinessProfile, { params: { repo }, body }),
    listOpportunities: (query: Query<'listOpportunities'> = {}) =>
      c.call(ops.listOpportunities, { query }),
    dismissOpportunity: (id: string) => c.call(ops.dismissOpportunity, { params: { id } }),
    requestOpportunity: (id: string, body: Body<'requestOpportunity'>) =>
      c.call(ops.requestOpportunity, { params: { id }, body }),
    runBusinessResearch: (repo: string) => c.call(ops.runBusinessResearch, { params: { repo } }),
    listBusinessRequests: (query: Query<'listBusinessRequests'> = {}) =>
      c.call(ops.listBusinessRequests, { query }),
    completeBusinessRequest: (id: string, body: Body<'completeBusinessRequest'>) =>
      c.call(ops.completeBusinessRequest, { params: { id }, body }),
    listGrants: (query: Query<'listGrants'> = {}) => c.call(ops.listGrants, { query }),
    pauseGrant: (id: string, body: Body<'pauseGrant'>) =>
      c.call(ops.pauseGrant, { params: { id }, body }),
    resumeGrant: (id: string, body: Body<'resumeGrant'>) =>
      c.call(ops.resumeGrant, { params: { id }, body }),
    revokeGrant: (id: string, body: Body<'revokeGrant'>) =>
      c.call(ops.revokeGrant, { params: { id }, body }),
    pauseAllGrants: (body: Body<'pauseAllGrants'>) => c.call(ops.pauseAllGrants, { body }),
    listLedger: (query: Query<'listLedger'> = {}) => c.call(ops.listLedger, { query }),
    listAutonomy: () => c.call(ops.listAutonomy),
    updateAutonomy: (repo: string, body: Body<'updateAutonomy'>) =>
      c.call(ops.updateAutonomy, { params: { repo }, body }),
    runBusinessReview: (repo: string) => c.call(ops.runBusinessReview, { params: { repo } }),
    getFunding: () => c.call(ops.getFunding),
    getBusinessApprovalLevel: (repo: string) =>
      c.call(ops.getBusinessApprovalLevel, { params: { repo } }),
    setBusinessApprovalLevel: (repo: string, body: Body<'setBusinessApprovalLevel'>) =>
      c.call(ops.setBusinessApprovalLevel, { params: { repo }, body }),
    setBusinessLimits: (repo: string, body: Body<'setBusinessLimits'>) =>
      c.call(ops.setBusinessLimits, { params: { repo }, body }),
    listBusinessCrews: (query: Query<'listBusinessCrews'> = {}) =>
      c.call(ops.listBusinessCrews, { query }),
    startBusinessCrew: (body: Body<'startBusinessCrew'>) => c.call(ops.startBusinessCrew, { body }),
    businessCrewAction: (id: string, body: Body<'businessCrewAction'>) =>
      c.call(ops.businessCrewAction, { params: { id }, body }),
    getBusinessHome: () => c.call(ops.getBusinessHome),
    getBusinessTraffic: (query: Query<'getBusinessTraffic'> = {}) =>
      c.call(ops.getBusinessTraffic, { query }),
  };
}
