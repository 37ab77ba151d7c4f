import type { commerceOperations } from '../contract/commerce';
import { lazy_area, type ApiCaller, type Body, type Query } from './types';

const ops = lazy_area<typeof commerceOperations>(() => import('../contract/commerce').then((m) => m.commerceOperations));

/** Named calls of commerce, one per operation the page uses. */
export function commerce_methods(c: ApiCaller) {
  return {
    listCommerceActions: (query: Query<'listCommerceActions'> = {}) =>
      c.call(ops.listCommerceActions, { query }),
    cancelCommerceAction: (id: string) => c.call(ops.cancelCommerceAction, { params: { id } }),
    commerceCalendar: (query: Query<'commerceCalendar'>) => c.call(ops.commerceCalendar, { query }),
    paymentsSummary: () => c.call(ops.paymentsSummary),
    revenueSeries: (query: Query<'revenueSeries'> = {}) => c.call(ops.revenueSeries, { query }),
    listPaymentRecords: (kind: string, query: Query<'listPaymentRecords'> = {}) =>
      c.call(ops.listPaymentRecords, { params: { kind }, query }),
    syncPayments: (query: Query<'syncPayments'> = {}) => c.call(ops.syncPayments, { query }),
    createPaymentsReport: (body: Body<'createPaymentsReport'>) =>
      c.call(ops.createPaymentsReport, { body }),
    listPaymentsReports: () => c.call(ops.listPaymentsReports),
    listSocialAccounts: () => c.call(ops.listSocialAccounts),
    createSocialPost: (body: Body<'createSocialPost'>) => c.call(ops.createSocialPost, { body }),
    listSocialMentions: (query: Query<'listSocialMentions'> = {}) =>
      c.call(ops.listSocialMentions, { query }),
    replyToMention: (id: string, body: Body<'replyToMention'>) =>
      c.call(ops.replyToMention, { params: { id }, body }),
    dismissMention: (id: string) => c.call(ops.dismissMention, { params: { id } }),
    listEmailLists: () => c.call(ops.listEmailLists),
    createEmailCampaign: (body: Body<'createEmailCampaign'>) =>
      c.call(ops.createEmailCampaign, { body }),
  };
}
