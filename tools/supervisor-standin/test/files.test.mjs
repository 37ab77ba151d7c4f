// The demo world's task files for the file views: kinds, versions, a deleted
// file, and copying into the checkout.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { FILES_TASK_TITLE } from '../lib/areas/files.mjs';
import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

function filesTask(w) {
  const tasks = w.call('listTasks', { query: {} }).json.tasks;
  return tasks.find((t) => t.title === FILES_TASK_TITLE || t.prompt === FILES_TASK_TITLE);
}

describe('task files of the demo world', () => {
  test('lists both origins, a deleted file without content and a text with three versions', () => {
    const w = openWorld(contract, 'demo');
    try {
      const task = filesTask(w);
      assert.ok(task, 'no task with files');
      const files = w.call('listTaskFiles', { params: { id: task.id } }).json.files;
      const by = Object.fromEntries(files.map((f) => [f.path, f]));
      assert.deepEqual(new Set(files.map((f) => f.origin)), new Set(['delivered', 'changed']));
      assert.equal(by['src/old-cart.ts'].artifactId, null);
      assert.equal(by['src/old-cart.ts'].status, 'deleted');
      assert.equal(by['CHANGES.txt'].versions, 3);
      const versions = w.call('listFileVersions', { params: { id: task.id }, query: { origin: 'delivered', path: 'CHANGES.txt' } }).json.versions;
      assert.deepEqual(versions.map((v) => v.version), [1, 2, 3]);
      assert.equal(versions[2].artifactId, by['CHANGES.txt'].artifactId);
      const image = w.call('getArtifactContent', { params: { id: by['notes/img/signups.png'].artifactId }, query: {} });
      assert.equal(image.status, 200);
    } finally {
      w.close();
    }
  });

  test('a copy preview names the files it would replace; a confirmed copy counts only files with content', () => {
    const w = openWorld(contract, 'demo');
    try {
      const task = filesTask(w);
      const ask = (body) => w.call('copyTaskFiles', { params: { id: task.id }, body: { origin: 'changed', ...body } }).json;
      const paths = ['src/checkout.ts', 'src/old-cart.ts'];
      assert.deepEqual(ask({ paths, preview: true }), { approval: null, overwrites: ['src/checkout.ts'], copied: 0 });
      assert.equal(ask({ paths, confirmed: true }).copied, 1);
    } finally {
      w.close();
    }
  });

  test('the quiet world has no such task', () => {
    const w = openWorld(contract, 'quiet');
    try {
      assert.equal(filesTask(w), undefined);
    } finally {
      w.close();
    }
  });
});
