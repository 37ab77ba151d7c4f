import type { adsOperations } from '../contract/ads';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof adsOperations>(() => import('../contract/ads').then((m) => m.adsOperations));

/** Named calls of ads, one per operation the page uses. */
export function ads_methods(c: ApiCaller) {
  return {
    getAdsOverview: () => c.call(ops.getAdsOverview),
    getAdsSeries: (query: Query<'getAdsSeries'>) => c.call(ops.getAdsSeries, { query }),
    listAdsLedger: (query: Query<'listAdsLedger'> = {}) => c.call(ops.listAdsLedger, { query }),
    evaluateAdsChange: (body: Body<'evaluateAdsChange'>) => c.call(ops.evaluateAdsChange, { body }),
    proposeAdsChange: (body: Body<'proposeAdsChange'>) => c.call(ops.proposeAdsChange, { body }),
    undoAdsChange: (id: string) => c.call(ops.undoAdsChange, { params: { id } }),
    pauseAllAds: (project?: string) => c.call(ops.pauseAllAds, { body: { project, confirm: true } }),
    resumeAds: (project?: string) => c.call(ops.resumeAds, { body: { project } }),
    getAdsPolicy: (project: string) => c.call(ops.getAdsPolicy, { params: { project } }),
    saveAdsPolicy: (project: string, body: Body<'saveAdsPolicy'>) =>
      c.call(ops.saveAdsPolicy, { params: { project }, body }),
    optimizeAds: (project: string, options: { dryRun?: boolean } = {}) =>
      c.call(ops.optimizeAds, { body: options.dryRun ? { project, dryRun: true } : { project } }),
  };
}
