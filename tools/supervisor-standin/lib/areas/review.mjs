// A session ready for review in the demo world: a change over three files,
// its checks and browser check made by one step, a reviewer's findings (as an
// event and as a report), a walkthrough and a delivery waiting for approval.
// Beside it a second failure whose reason names a settings place, and
// mentions (one with an address the page must not link). Every task's ledger
// gets its models from the task's own steps.
import { createHash } from 'node:crypto';

import { newTask } from '../operations.mjs';
import { png } from '../reports.mjs';
import { reachedBudget } from './approvals.mjs';

export const REVIEW_PROMPT = 'Check the checkout form before it sends anything';
export const SECOND_FAILURE = 'Update the payment provider SDK';

const DIFF = [
  'diff --git a/src/checkout/validate.ts b/src/checkout/validate.ts',
  'index 3b18e51..a9c04f2 100644',
  '--- a/src/checkout/validate.ts',
  '+++ b/src/checkout/validate.ts',
  '@@ -1,6 +1,10 @@',
  ' export interface CardForm {',
  '   number: string;',
  '   expiry: string;',
  '+  postcode: string;',
  ' }',
  ' ',
  '-export const valid = (f: CardForm) => f.number.length > 0;',
  '+export function valid(f: CardForm): boolean {',
  "+  const digits = f.number.replace(/\\s+/g, '');",
  "+  return /^\\d{12,19}$/.test(digits) && /^\\d{2}\\/\\d{2}$/.test(f.expiry) && f.postcode.trim() !== '';",
  '+}',
  'diff --git a/src/checkout/validate.test.ts b/src/checkout/validate.test.ts',
  'new file mode 100644',
  'index 0000000..5d1c3e2',
  '--- /dev/null',
  '+++ b/src/checkout/validate.test.ts',
  '@@ -0,0 +1,8 @@',
  "+import { expect, it } from 'vitest';",
  "+import { valid } from './validate';",
  '+',
  "+const form = { number: '4242 4242 4242 4242', expiry: '12/30', postcode: 'AB1 2CD' };",
  '+',
  "+it('accepts a full form', () => expect(valid(form)).toBe(true));",
  "+it('refuses a short number', () => expect(valid({ ...form, number: '4242' })).toBe(false));",
  "+it('refuses a blank postcode', () => expect(valid({ ...form, postcode: ' ' })).toBe(false));",
  'diff --git a/README.md b/README.md',
  'index 1c2d3e4..5f6a7b8 100644',
  '--- a/README.md',
  '+++ b/README.md',
  '@@ -1,3 +1,5 @@',
  ' # web',
  ' ',
  ' The storefront.',
  '+',
  '+The checkout form checks the card number, the expiry and the postcode before it sends anything.',
  '',
].join('\n');

const REVIEW = {
  verdict: 'request_changes',
  summary: 'The checks work, but the expiry test is too loose.',
  comments: [
    { file: 'src/checkout/validate.ts', line: 9, comment: 'The expiry check accepts 13/99: compare the month against 12.' },
    { file: 'src/checkout/validate.test.ts', line: 8, comment: 'Add a case for an expiry in the past.' },
    { comment: 'The README could say where the form lives.' },
  ],
};

const WALKTHROUGH = [
  'The checkout form now checks its fields before it sends anything.',
  '',
  'validate.ts strips the blanks from the card number and wants 12 to 19 digits, an expiry written MM/YY and a postcode. ' +
    'The new tests cover a full form, a short number and a blank postcode.',
].join('\n');

const pass = (name, label, command, durationMs) => ({
  name, label, command, output: 'ok\n', durationMs, exitCode: 0, passed: true, timedOut: false, outcome: 'passed',
  reason: null, firstError: null, missingTool: null, excerpt: [],
});

const CHECKS = {
  passed: true, headline: '3 checks passed',
  results: [pass('lint', 'Lint', 'npm run lint', 900), pass('typecheck', 'Type check', 'npx tsc --noEmit', 2300), pass('test', 'Tests', 'npm test', 4100)],
};

const browserReport = (shots) => ({
  url: 'http://127.0.0.1:5173/checkout', summary: 'One finding over its threshold',
  findings: [
    { page: '/checkout', message: 'The postcode field has no label', overThreshold: true, severity: 'serious' },
    { page: '/checkout', message: 'The pay button moved 4 px down', overThreshold: false, severity: 'minor' },
  ],
  pages: [{ path: '/checkout', before: shots.before, after: shots.after, diff: shots.diff }],
});

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

function addArtifact(world, taskId, stepId, kind, name, mediaType, content, description) {
  const bytes = Buffer.isBuffer(content) ? content : Buffer.from(content);
  return world.addArtifact({
    id: world.nextId('artifact'), taskId, stepId, kind, name, mediaType, sha256: sha256(bytes), size: bytes.length,
    createdAt: world.now(), description,
  }, bytes);
}

// A finished step that started `agoMs` before now and took `ms`.
function addStep(world, taskId, kind, role, model, [agoMs, ms], tokens = [0, 0], costUsd = 0) {
  const start = Date.parse(world.now()) - agoMs;
  return world.putStep({
    id: world.nextId('step'), taskId, kind, role, model, state: 'succeeded', inputTokens: tokens[0], outputTokens: tokens[1], costUsd,
    sessionId: null, startedAt: new Date(start).toISOString(), endedAt: new Date(start + ms).toISOString(), error: null, parentStepId: null, tier: null,
  });
}

function seedReview(world) {
  const task = world.addTask(newTask(world, { prompt: REVIEW_PROMPT, repo: 'web' }));
  const agent = addStep(world, task.id, 'agent', 'coder', 'local:qwen2.5-coder', [130_000, 94_000], [8400, 1900]);
  addArtifact(world, task.id, agent.id, 'diff', 'changes.diff', 'text/x-diff', DIFF, 'The change the agent made');
  addArtifact(world, task.id, agent.id, 'walkthrough', 'walkthrough.md', 'text/markdown', WALKTHROUGH, 'What changed and why');
  const gates = addStep(world, task.id, 'gates', null, null, [36_000, 7_300]);
  addArtifact(world, task.id, gates.id, 'gates', 'checks.json', 'application/json', `${JSON.stringify(CHECKS, null, 2)}\n`, CHECKS.headline);
  const shots = {};
  for (const [label, colour] of [['before', [236, 236, 240]], ['after', [40, 40, 48]], ['diff', [255, 0, 128]]]) {
    shots[label] = addArtifact(world, task.id, gates.id, 'screenshot', `browser/checkout-${label}.png`, 'image/png', png(24, 16, colour),
      `The checkout page, ${label}`).id;
  }
  addArtifact(world, task.id, gates.id, 'browser', 'browser-check.json', 'application/json', `${JSON.stringify(browserReport(shots), null, 2)}\n`,
    'What the browser check saw');
  const review = addStep(world, task.id, 'review', 'local_reviewer', 'claude:sonnet', [28_700, 21_500], [5200, 640], 0.0213);
  world.emit('step.progress', { taskId: task.id, stepId: review.id, message: { type: 'review', ...REVIEW } });
  addArtifact(world, task.id, review.id, 'review', 'review.json', 'application/json', `${JSON.stringify(REVIEW, null, 2)}\n`, 'The review');
  world.setState(task.id, 'awaiting_approval', 'Waiting for your approval');
  const approval = world.putApproval({
    id: world.nextId('approval'), taskId: task.id, chatId: null, action: 'deliver_branch', risk: 'low',
    summary: `Deliver the branch ${task.branch} into web`, status: 'pending', reason: null, decidedBy: null, decidedAt: null,
    createdAt: world.now(),
  }, 'approval.requested');
  return { taskId: task.id, approvalId: approval.id };
}

function seedMentions(world) {
  const mentions = world.data.areas?.commerce?.mentions;
  if (!mentions) return;
  const at = world.now();
  mentions.push(
    { id: 'mention-review-1', account: 'brand', platform: 'bluesky', kind: 'comment', authorName: '@ana.example', authorId: 'did:ana',
      text: 'The new checkout asks for my postcode twice?', url: 'https://bsky.example.invalid/post/3', createdAt: at, receivedAt: at,
      status: 'open', replyActionId: null },
    { id: 'mention-review-2', account: 'brand', platform: 'bluesky', kind: 'mention', authorName: '@odd.example', authorId: 'did:odd',
      text: 'A link that is not one.', url: 'javascript:alert(1)', createdAt: at, receivedAt: at, status: 'open', replyActionId: null },
  );
}

function seed(world, kind) {
  if (kind !== 'demo') return { review: null };
  const review = seedReview(world);
  const failed = world.addTask(newTask(world, { prompt: SECOND_FAILURE, repo: 'api' }));
  world.setState(failed.id, 'failed', 'The model server answered 401: check its key in Settings › Model endpoints');
  seedMentions(world);
  return { review };
}

const kind_of = (model) => (/^claude(?:$|[:@])/.test(model) ? 'claude' : /^codex(?:$|:)/.test(model) ? 'codex' : 'local');

// Per model of the task's steps: how many steps, tokens, dollars and time.
function ledgerModels(world, taskId) {
  const byModel = new Map();
  for (const step of world.steps(taskId)) {
    if (!step.model) continue;
    const held = byModel.get(step.model) ?? { model: step.model, kind: kind_of(step.model), steps: 0, inputTokens: 0, outputTokens: 0, costUsd: 0, wallMs: 0 };
    held.steps += 1;
    held.inputTokens += step.inputTokens ?? 0;
    held.outputTokens += step.outputTokens ?? 0;
    held.costUsd += step.costUsd ?? 0;
    held.wallMs += step.endedAt ? Math.max(0, Date.parse(step.endedAt) - Date.parse(step.startedAt)) : 0;
    byModel.set(step.model, held);
  }
  return [...byModel.values()];
}

function handlers(ctx) {
  const { world, data } = ctx;
  return {
    getTaskLedger: (request) => {
      const models = ledgerModels(world, request.params.id);
      const sum = (key) => models.reduce((n, m) => n + m[key], 0);
      return {
        taskId: request.params.id, budget: { ...(data('approvals').budgets[request.params.id] ?? reachedBudget(world.task(request.params.id)) ?? { limitUsd: 0, extraUsd: 0, spentUsd: 0 }) },
        models,
        totals: { inputTokens: sum('inputTokens'), outputTokens: sum('outputTokens'), costUsd: sum('costUsd') },
      };
    },
    // The reviewed task delivers when approved and fails when rejected, as a finished run would.
    onDecided: (decided) => {
      const review = data('review').review;
      if (!review || decided.id !== review.approvalId) return;
      if (decided.status === 'approved') world.setState(review.taskId, 'done', null);
      else if (decided.status === 'rejected') world.setState(review.taskId, 'failed', `Rejected: ${decided.reason ?? 'no reason given'}`);
    },
  };
}

export default { name: 'review', seed, handlers };
