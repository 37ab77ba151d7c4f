import { z } from 'zod';
import {
  ADS_AUTO_CHANGES,
  adsChangeResultSchema,
  adsEvaluationSchema,
  adsOverviewSchema,
  adsPolicySchema,
  adsRunSchema,
} from '../records/ads';
import { adsChangeSchema, adsHoldSchema, adsLedgerEntrySchema } from '../records/business';
import {
  currencyInputSchema,
  idSchema,
  jsonValueSchema,
  microsInputSchema,
  nonNegativeNumber,
} from '../records/common';
import { idParams, op, queryInt } from './operation';

// Ad spend against the caps, proposed and applied changes, Pause all ads.

const projectName = z.string().min(1).max(100).regex(/^[\w.@/-]+$/, 'a project name');
const ymd = z.string().regex(/^\d{4}-\d{2}-\d{2}$/, 'YYYY-MM-DD');
const changeBody = z.object({
  project: projectName,
  connection: z.string().min(1).max(64),
  accountId: z.string().min(1).max(64),
  change: adsChangeSchema,
  why: z.string().trim().max(2000).optional(),
});

export const adsPolicyBodySchema = z.object({
  currency: currencyInputSchema,
  dailyCapMicros: microsInputSchema,
  monthlyCapMicros: microsInputSchema,
  maxDailyChangePct: nonNegativeNumber,
  auto: z.array(z.enum(ADS_AUTO_CHANGES)),
  fx: z.record(z.string(), nonNegativeNumber).default({}),
  goal: z.object({
    targetCpaMicros: microsInputSchema.nullable(),
    targetRoas: nonNegativeNumber.nullable(),
    minSpendMicros: microsInputSchema,
    stepPct: nonNegativeNumber,
  }),
  optimize: jsonValueSchema.nullable(),
});

export const adsOperations = {
  getAdsOverview: op({
    method: 'GET',
    path: '/ads',
    summary: 'Spend against the caps per project, pending ad changes, recent changes, Pause all ads',
    response: adsOverviewSchema,
  }),
  getAdsSeries: op({
    method: 'GET',
    path: '/ads/series',
    summary: "A project's ad spend per day and platform, in its policy's currency",
    query: z.object({ project: projectName, from: ymd.optional(), to: ymd.optional() }),
    response: z.object({
      project: z.string(),
      currency: z.string(),
      from: z.string(),
      to: z.string(),
      days: z.array(z.string()),
      platforms: z.array(z.object({ connection: z.string(), label: z.string() })),
      points: z.array(
        z.object({ date: z.string(), connection: z.string(), spendMicros: z.number().int().min(0) }),
      ),
      dailyCap: z.number().nullable(),
      monthlyCap: z.number().nullable(),
    }),
  }),
  listAdsLedger: op({
    method: 'GET',
    path: '/ads/ledger',
    summary: 'Changes made on ad platforms, newest first',
    query: z.object({ project: projectName.optional(), limit: queryInt(1, 1000).default(100) }),
    response: z.array(adsLedgerEntrySchema),
  }),
  evaluateAdsChange: op({
    method: 'POST',
    path: '/ads/evaluate',
    summary: 'What the spend policy says about a change, with its projection; changes nothing',
    body: changeBody,
    response: adsEvaluationSchema,
  }),
  proposeAdsChange: op({
    method: 'POST',
    path: '/ads/changes',
    summary:
      'Proposes an ad change: inside the caps and on the allowlist it runs, otherwise it waits for an approval card, or is refused',
    body: changeBody,
    response: adsChangeResultSchema,
  }),
  undoAdsChange: op({
    method: 'POST',
    path: '/ads/ledger/:id/undo',
    summary: 'Puts a change back where the platform allows it, through the spend policy',
    params: idParams,
    response: adsChangeResultSchema,
  }),
  pauseAllAds: op({
    method: 'POST',
    path: '/ads/pause-all',
    summary: 'Pauses every running campaign of a project or all projects and holds raises',
    body: z.object({ project: projectName.optional(), confirm: z.literal(true) }),
    response: z.object({
      hold: adsHoldSchema,
      paused: z.array(adsLedgerEntrySchema),
      failed: z.array(z.object({ connection: z.string(), entity: z.string(), error: z.string() })),
    }),
  }),
  resumeAds: op({
    method: 'POST',
    path: '/ads/resume',
    summary: 'Releases Pause all ads; enabling what it paused goes through the policy',
    body: z.object({ project: projectName.optional() }),
    response: z.object({ hold: adsHoldSchema, results: z.array(adsChangeResultSchema) }),
  }),
  getAdsPolicy: op({
    method: 'GET',
    path: '/ads/policy/:project',
    summary: "A project's spend policy",
    params: z.object({ project: idSchema }),
    response: adsPolicySchema.nullable(),
  }),
  saveAdsPolicy: op({
    method: 'PUT',
    path: '/ads/policy/:project',
    summary: "Sets a project's spend policy from the Settings page; it overrides config.toml",
    params: z.object({ project: idSchema }),
    body: adsPolicyBodySchema,
    response: adsPolicySchema,
  }),
  optimizeAds: op({
    method: 'POST',
    path: '/ads/optimize',
    summary: 'Runs the ad optimizer for a project now, with its report',
    body: z.object({ project: projectName, dryRun: z.boolean().optional() }),
    response: adsRunSchema,
  }),
} as const;
