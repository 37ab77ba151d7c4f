// By-hand accessibility check: axe-core over the main routes in the dark and the
// light theme, against the stand-in's demo world. Prints every violation per
// route and fails when one is serious or critical.
//
//   VANTREL_DIST_DIR=/path/to/dist node e2e/probe/axe-routes.mjs
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { run_app_cases, exit_with } from '../lib/app-cases.mjs';
const require = createRequire(import.meta.url);
const AXE = await readFile(require.resolve('axe-core/axe.min.js'), 'utf8');
const ROUTES = ['#/', '#/agents', '#/activity', '#/routing', '#/inbox', '#/models', '#/usage', '#/settings/crew', '#/guests', '#/content', '#/design', '#/automations', '#/ship'];
const cases = ['dark', 'light'].map((appearance) => [`axe ${appearance}`, async ({ page, server }) => {
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await page.evaluate((a) => {
    localStorage.setItem('vantrel.appearance', JSON.stringify({ layout: 'standard', appearance: a, followSystem: false }));
    localStorage.setItem('vantrel.layout-chosen', '1');
  }, appearance);
  const serious = [];
  for (const hash of ROUTES) {
    await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
    await page.reload({ waitUntil: 'load' });
    // Online: the view's fieldset is enabled once the store has its first snapshot.
    await page.locator('#main-view fieldset.app__needs-supervisor:not([disabled])').waitFor({ timeout: 20_000 });
    await page.evaluate(AXE);
    const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations.map((v) => ({ id: v.id, impact: v.impact, n: v.nodes.length, t: v.nodes.slice(0, 2).map((x) => x.target.join(' ')) })));
    serious.push(...found.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${hash} ${v.id}`));
    console.log(appearance, hash, JSON.stringify(found.filter((v) => v.impact === 'serious' || v.impact === 'critical')), 'moderate/minor:', found.filter((v) => v.impact !== 'serious' && v.impact !== 'critical').map((v) => v.id).join(','));
  }
  if (serious.length > 0) throw new Error(`serious or critical: ${serious.join('; ')}`);
}]);
exit_with(() => run_app_cases(cases));
