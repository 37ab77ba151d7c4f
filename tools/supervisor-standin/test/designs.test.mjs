// The stand-in's designs as the design screen reads them: versions with shots
// that are real PNGs at each size, checks with something to show, a pick that
// stays with its version, and comparisons at sizes both versions have.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { loadContract } from '../lib/contract.mjs';
import { openWorld, until } from './inprocess.mjs';

const contract = await loadContract();

describe('designs', () => {
  let w;
  let id;
  before(async () => {
    w = openWorld(contract, 'demo');
    w.agent.stepMs = 5;
    id = w.call('createDesign', { body: { brief: 'A rocket launch page', kind: 'landing_page' } }).json.id;
    await until('the first draft', () => w.call('getDesign', { params: { id } }).json.design.status === 'ready');
  });
  after(() => w.close());

  test('a draft has a PNG shot per size of its own dimensions and checks a reviewer can act on', () => {
    const { design, versions } = w.call('getDesign', { params: { id } }).json;
    const [v1] = versions;
    assert.deepEqual(design.sizes.map((s) => s.name), ['desktop', 'tablet', 'mobile']);
    assert.equal(design.thumbnail, v1.shots[0].artifactId);
    for (const shot of v1.shots) {
      const png = w.world.content(shot.artifactId);
      assert.deepEqual([...png.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Math.round(shot.width / 4), Math.round(shot.height / 4)]);
    }
    assert.ok(v1.checks.axe.some((a) => a.impact === 'serious'));
    assert.equal(v1.checks.consoleErrors.length, 1);
    assert.deepEqual(v1.checks.blockedHosts, ['images.example.com']);
    const html = w.world.content(v1.htmlArtifactId).toString();
    for (const part of ['<form', 'id="cta"', 'src="https://images.example.com/']) assert.ok(html.includes(part), part);
  });

  test('an edit at a picked element keeps the target on its version; compare needs the size in both', async () => {
    const target = { selector: '#cta', tag: 'button', text: 'Get started', rect: { x: 48, y: 160, width: 120, height: 36 }, size: 'desktop' };
    assert.equal(w.call('editDesign', { params: { id }, body: { instruction: 'Make it green', target } }).json.status, 'working');
    await until('the edit', () => w.call('getDesign', { params: { id } }).json.design.status === 'ready');
    const { versions } = w.call('getDesign', { params: { id } }).json;
    assert.deepEqual(versions.map((v) => [v.number, v.source, v.target?.selector ?? null]), [[1, 'generate', null], [2, 'edit', '#cta']]);

    const at = (size) => w.call('compareDesign', { params: { id }, query: { a: 1, b: 2, ...(size ? { size } : {}) } }).json;
    const compared = at('tablet');
    assert.equal(compared.size, 'tablet');
    assert.ok(compared.ratio > 0 && compared.diffArtifactId);
    assert.deepEqual([at('story').ratio, at('story').diffArtifactId], [null, null]);
    assert.deepEqual([at(null).size, w.call('compareDesign', { params: { id }, query: { a: 2, b: 2 } }).json.ratio], ['desktop', 0]);
  });
});
