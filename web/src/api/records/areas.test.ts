import { describe, expect, it } from 'vitest';
import type { z } from 'zod';
import { claudeAccountsSchema, codexLoginProgressSchema, detectedEndpointSchema } from './accounts';
import { hostActivityEntrySchema, memorySettingsSchema, projectJobSchema, trustSchema } from './access';
import { adsLedgerEntrySchema } from './business';
import { adsPolicySchema, adsProjectSchema } from './ads';
import { BUSINESS_SERVICES, business_action } from './business-services';
import { calendarEntrySchema, paymentsSummarySchema, socialMentionSchema } from './commerce';
import { CURRENCY_MESSAGE, currencyInputSchema } from './common';
import { crewPlanRecordSchema } from './crew';
import { designSizeSchema, designVersionSchema } from './designs';
import { deviceSchema, relaySchema } from './devices';
import { extensionPermissionsSchema, extensionSchema, extensionSourceSchema } from './extensions';
import { mcpServerSchema } from './projects';
import { approvalLevelSchema, businessCrewSchema, businessProfileSchema, businessSignInSchema } from './funds';
import { contactExportSchema } from './helpdesk';
import { minimal, sample } from './minimal.fixture';
import { demoCodeSchema, guestRepoSchema, guestSchema } from './sharing';

type Row = readonly [string, z.ZodType, Record<string, unknown>, 'reads' | 'refuses', unknown?];

function check([, schema, changes, outcome, expected]: Row) {
  const parsed = schema.safeParse(sample(schema, changes));
  expect(parsed.success).toBe(outcome === 'reads');
  if (outcome === 'reads' && expected !== undefined) expect(parsed.data).toMatchObject(expected as object);
}

const crewHelper = {
  ...(minimal(businessCrewSchema.shape.helpers.element) as object),
  spentMicros: 2_500_000,
};

const exportShape = contactExportSchema.shape.tickets.element.shape;
const exported = (attachment: object) => ({
  ticket: minimal(exportShape.ticket),
  messages: [{ ...(minimal(exportShape.messages.element) as object), attachments: [attachment] }],
});

const tables: Record<string, Row[]> = {
  'models and accounts': [
    ['a pool strategy it does not know', claudeAccountsSchema, { pool: { current: 'random', next: 'spread' } }, 'refuses'],
    ['a Codex sign-in that is "pending"', codexLoginProgressSchema, { state: 'pending' }, 'refuses'],
    ['a detected server without loaded models', detectedEndpointSchema, { kind: 'lmstudio' }, 'reads', { kind: 'lmstudio' }],
  ],
  'projects and memory': [
    ['a browse on the host', hostActivityEntrySchema, { op: 'browse' }, 'reads'],
    ['a host action it does not know', hostActivityEntrySchema, { op: 'delete' }, 'refuses'],
    ['settings without the demo switch', memorySettingsSchema, {}, 'reads', { shareWithDemo: false }],
    ['a job still running with its percent unknown', projectJobSchema, { state: 'running', percent: null }, 'reads'],
    ['a trust level it does not know', trustSchema, { level: 'everything' }, 'refuses'],
  ],
  'extensions and channels': [
    ['permissions without files', extensionPermissionsSchema, {}, 'reads', { files: { read: [], write: [] }, network: [] }],
    ['a git source without its ref', extensionSourceSchema, { kind: 'git', url: 'https://x' }, 'refuses'],
    ['an npm source', extensionSourceSchema, { kind: 'npm', path: undefined, name: 'x', version: '1.0.0' }, 'reads'],
    ['an extension', extensionSchema, {}, 'reads'],
    ['a server whose login state is missing', mcpServerSchema, {}, 'reads', { auth: null }],
  ],
  'help desk': [
    ['an export of another format', contactExportSchema, { format: 'csv' }, 'refuses'],
    ['an export with an attachment and its content', contactExportSchema, { tickets: [exported({ name: 'a.txt', base64: 'aGk=' })] }, 'reads'],
    ['an exported attachment without its content', contactExportSchema, { tickets: [exported({ name: 'a.txt' })] }, 'refuses'],
  ],
  commerce: [
    ['a mention already replied to', socialMentionSchema, { status: 'replied' }, 'reads'],
    ['a calendar day written as a date-time', calendarEntrySchema, { day: '2025-03-01T00:00:00Z' }, 'refuses'],
    ['a summary without churn yet', paymentsSummarySchema, { churn30d: null }, 'reads'],
  ],
  business: [
    ['a helper with what it spent', businessCrewSchema, { helpers: [crewHelper] }, 'reads', { helpers: [{ spentMicros: 2_500_000, partial: false }] }],
    ['a helper without what it spent', businessCrewSchema, { helpers: [{ ...crewHelper, spentMicros: undefined }] }, 'refuses'],
    ['a profile with only its repo', businessProfileSchema, {}, 'reads', { name: '', goals: [], links: [] }],
    ['a profile link that is no web address', businessProfileSchema, { links: ['javascript:alert(1)'] }, 'reads'],
    ['a sign-in that is done', businessSignInSchema, { state: 'done' }, 'reads'],
    ['a sign-in that is "signed_in"', businessSignInSchema, { state: 'signed_in' }, 'refuses'],
    ['a level without its limits', approvalLevelSchema, { level: 'full_auto' }, 'reads'],
  ],
  ads: [
    ['a policy without exchange rates', adsPolicySchema, {}, 'reads', { fx: {} }],
    ['a project with no policy', adsProjectSchema, { policySource: 'none' }, 'reads'],
    ['a change with its budget before', adsLedgerEntrySchema, { before: { budgetMicros: 1 } }, 'reads'],
    [
      'a change whose before value mixes two kinds',
      adsLedgerEntrySchema,
      { before: { budgetMicros: 1, bidMicros: 2 } },
      'refuses',
    ],
  ],
  designs: [
    ['a version without crop, notes or PDF', designVersionSchema, {}, 'reads', { cropArtifactId: null, critiqueNote: null, note: null, pdfArtifactId: null }],
    ['a size of 10,000 each way', designSizeSchema, { width: 10_000, height: 10_000 }, 'reads'],
    ['a size of no width', designSizeSchema, { width: 0 }, 'refuses'],
    ['a size above 10,000', designSizeSchema, { height: 10_001 }, 'refuses'],
    ['a fractional size', designSizeSchema, { width: 1.5 }, 'refuses'],
  ],
  'sharing and devices': [
    ['a guest', guestSchema, {}, 'reads'],
    ['a demo code whose models carry endpoint and price', demoCodeSchema, { models: [{ id: 'm', kind: 'local', endpoint: 'e', price: null }] }, 'reads'],
    ['a demo code whose models carry neither', demoCodeSchema, { models: [{ id: 'm', kind: 'paid' }] }, 'reads', { phone: null }],
    ['a guest repo with its stored token', guestRepoSchema, { token: 'ghp_secret', tokenStored: true }, 'reads', { tokenStored: true }],
    ['a device without its approval switch', deviceSchema, {}, 'reads', { highRiskApprovals: true }],
    ['a phone path it does not know', relaySchema, { mode: 'bluetooth' }, 'refuses'],
  ],
  crews: [
    ['a plan without changes or remarks', crewPlanRecordSchema, {}, 'reads', { changes: [], said: [], reviewer: null }],
    ['a plan helper without pinned', crewPlanRecordSchema, { helpers: [minimal(crewPlanRecordSchema.shape.helpers.element)] }, 'reads', { helpers: [{ pinned: false }] }],
  ],
};

describe.each(Object.entries(tables))('records of %s', (_area, rows) => {
  it.each(rows.map((row) => [row[0], row] as const))('%s', (_name, row) => check(row));
});

describe('a guest repo as read', () => {
  it('never holds the stored token', () => {
    const repo = guestRepoSchema.parse(sample(guestRepoSchema, { token: 'ghp_secret', tokenStored: true }));
    expect(JSON.stringify(repo)).not.toContain('ghp_secret');
    expect('token' in repo).toBe(false);
  });
});

describe('a currency the user types', () => {
  it.each([
    ['USD', 'usd'],
    ['eur', 'eur'],
    ['Chf', 'chf'],
  ])('%s is stored as %s', (typed, stored) => {
    expect(currencyInputSchema.parse(typed)).toBe(stored);
  });

  it.each(['US', 'USDT', 'us1', ' usd', ''])('%j is refused', (typed) => {
    const parsed = currencyInputSchema.safeParse(typed);
    expect(parsed.success).toBe(false);
    expect(parsed.error?.issues[0]?.message).toBe(CURRENCY_MESSAGE);
  });
});

describe('the business services', () => {
  it('name every action once', () => {
    const names = BUSINESS_SERVICES.flatMap((s) => s.actions.map((a) => a.name));
    expect(names.length).toBe(new Set(names).size);
  });

  it.each([
    ['cloudflare_pages_deploy', { service: 'cloudflare', kind: 'write', risk: 'medium', hostOnly: true, movesMoney: false }],
    ['payments_refund', { service: 'payments', kind: 'write', risk: 'high', hostOnly: true, movesMoney: true }],
    ['payments_retry', { service: 'payments', risk: 'medium', hostOnly: true, movesMoney: true }],
    ['social_post', { service: 'social', risk: 'medium', hostOnly: false }],
    ['google_ga4_report', { service: 'google', kind: 'read', risk: 'low' }],
    ['campaign_send', { service: 'campaigns', hostOnly: true }],
  ])('know %s', (name, expected) => {
    expect(business_action(name)).toMatchObject(expected);
  });

  it('know no action by a name none lists', () => {
    expect(business_action('payments_payout')).toBeNull();
  });
});
