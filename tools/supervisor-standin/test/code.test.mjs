// The demo world's repo files that the code browser shows apart from text.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld } from './inprocess.mjs';

const contract = await loadContract();

const read = (w, repo, path) => w.call('readRepoFile', { params: { name: repo }, query: { path } });
const listed = (w, repo) => w.call('listRepoFiles', { params: { name: repo } }).json.files;

describe('repo files of the code browser', () => {
  test('the demo world has a binary, a cut, an empty and an unreadable listed file', () => {
    const w = openWorld(contract, 'demo');
    try {
      const cases = [
        ['web', 'public/logo.png', (f) => f.binary && f.content === '' && f.size > 0],
        ['api', 'logs/access.log', (f) => f.truncated && !f.binary && f.size > Buffer.byteLength(f.content)],
        ['web', 'src/generated/.keep', (f) => f.size === 0 && f.content === '' && !f.truncated],
      ];
      for (const [repo, path, ok] of cases) {
        const reply = read(w, repo, path);
        assert.equal(reply.status, 200, path);
        assert.ok(ok(reply.json), `${path}: ${JSON.stringify({ ...reply.json, content: reply.json.content.length })}`);
      }
      assert.ok(listed(w, 'docs').includes('guide/moved.md'));
      assert.equal(read(w, 'docs', 'guide/moved.md').status, 404);
    } finally {
      w.close();
    }
  });

  test('the quiet world has none of them', () => {
    const w = openWorld(contract, 'quiet');
    try {
      assert.ok(!listed(w, 'web').includes('public/logo.png'));
      assert.ok(!listed(w, 'docs').includes('guide/moved.md'));
    } finally {
      w.close();
    }
  });
});
