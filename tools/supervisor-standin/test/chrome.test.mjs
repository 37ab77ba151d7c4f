// The frame's chrome in the stand-in: named workers paused one at a time, and
// the demo world's failed sandbox images with a retry that downloads, then ends.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

describe('chrome in the demo world', () => {
  let w;
  before(() => {
    w = openWorld(contract, 'demo');
  });
  after(() => w.close());

  test('pauses and resumes one named worker, leaving the other', () => {
    const names = () => Object.fromEntries(w.call('listRoster').json.workers.map((x) => [x.name, x.paused]));
    assert.deepEqual(names(), { Ada: false, Bo: false });
    assert.equal(w.call('pauseNamedWorker', { params: { worker: 'bo' } }).json.paused, true);
    assert.deepEqual(names(), { Ada: false, Bo: true });
    assert.equal(w.call('resumeNamedWorker', { params: { worker: 'bo' } }).json.paused, false);
    assert.equal(w.call('pauseNamedWorker', { params: { worker: 'nobody' } }).status, 404);
  });

  test('failed images retry into a download that moves on each read and ends ready', () => {
    const first = w.call('imageStatus').json;
    assert.equal(first.phase, 'failed');
    assert.match(first.error, /Download failed/);
    const started = w.call('updateImages', { body: {} }).json;
    assert.equal(started.phase, 'downloading');
    const seen = [];
    for (let i = 0; i < 20; i += 1) {
      const s = w.call('imageStatus').json;
      seen.push(s.phase === 'downloading' ? s.bytesDone / s.bytesTotal : s.phase);
      if (s.phase === 'ready') break;
    }
    assert.equal(seen.at(-1), 'ready');
    assert.ok(seen.slice(0, -1).every((f, i, all) => typeof f === 'number' && (i === 0 || f > all[i - 1])), `steady progress: ${seen}`);
  });
});

describe('chrome in the quiet world', () => {
  test('has ready images and no named workers', () => {
    const w = openWorld(contract, 'quiet');
    try {
      assert.equal(w.call('imageStatus').json.phase, 'ready');
      assert.deepEqual(w.call('listRoster').json.workers, []);
    } finally {
      w.close();
    }
  });
});
