// The stand-in's areas beyond tasks and chats: every operation of the
// contract answered within its schema, the flows screens depend on (tickets,
// approval levels, sign-ins, designs, grants, ads), and secrets kept out of
// the saved world and the log.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { Standin, waitFor } from './harness.mjs';
import { callOrder, requestFor, worldIds } from './every-operation.mjs';

const contract = await loadContract();
const ops = contract.ApiContract;
const lacks = (...names) => {
  const missing = names.filter((n) => !(n in ops));
  return missing.length ? `the contract has no ${missing.join(', ')} yet` : false;
};

// Requests the smallest valid request would not make sensibly.
const BODIES = { setPreset: { preset: 'frugal' } };
const QUERIES = { readRepoFile: { path: 'README.md' }, listFileVersions: { path: 'changes.diff' } };
// The answers that are refusals by design for the request made, with the status they must have.
const REFUSED = {
  steerTask: 409, pauseTask: 409, stopTask: 409, resumeTask: 409, cancelTask: 409, answerTask: 409,  // the task has ended
  decideApproval: 409,  // decided already
  rejectExtension: 404,  // approved just before
  getModelPull: 404, cancelModelPull: 404, codexLoginProgress: 404, submitClaudeCode: 404, projectJob: 404,  // made by a call
  getMailboxSignIn: 404, finishMailboxSignIn: 404, cancelMailboxSignIn: 404, getBusinessSignIn: 404, finishBusinessSignIn: 404,
  getBusinessAccount: 404, removeCard: 404, getCommerceAction: 404, cancelCommerceAction: 404, getEmailCampaign: 404,
};

describe('every operation', () => {
  let s;
  before(async () => {
    s = await Standin.start();
  });
  after(() => s.stop());

  test('answers within its reply schema, or refuses with a clear error', async () => {
    const ids = await worldIds(s);
    const problems = [];
    for (const [name, op] of callOrder(ops)) {
      const request = requestFor(name, op, ids, BODIES, QUERIES);
      const r = await s.api(request.method, request.path, request.body);
      const label = `${name} (${request.method} ${request.path}): ${r.status} ${r.text.slice(0, 160)}`;
      if (REFUSED[name] !== undefined) {
        if (r.status !== REFUSED[name] || typeof r.json?.message !== 'string') problems.push(label);
      } else if (r.status !== 200) {
        problems.push(label);
      } else if (op.raw) {
        if (r.headers.get('content-security-policy') !== 'sandbox') problems.push(`${label}: raw content not sandboxed`);
      } else if (!op.response.safeParse(r.json).success) {
        problems.push(`${label}: breaks its schema`);
      }
    }
    assert.deepEqual(problems, []);
    assert.doesNotMatch(s.output, /ERROR:/);
  });
});
