// Screenshots of five main screens against the demo world, for a before/after comparison.
import { join } from 'node:path';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { openApp, APP_PREFS } from './lib/open-app.mjs';
import { screen_ready } from './lib/access-routes.mjs';

const prefs = { ...APP_PREFS, 'vantrel.appearance': { layout: 'standard', appearance: 'dark', followSystem: false, vantrels: 'off' } };
const SCREENS = [
  ['home', '#/', 'conversation'],
  ['session', '#/tasks/demo-running', 'conversation'],
  ['settings', '#/settings', 'settings'],
  ['agents', '#/agents', 'agents'],
  ['business', '#/business', 'business'],
];
const CASES = SCREENS.map(([name, hash, view]) => [name, async ({ page, server, shots }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await openApp(page, server, hash, { storage: prefs });
  await page.waitForFunction(screen_ready, view, { timeout: 20000 });
  await page.waitForTimeout(2500);
  await page.screenshot({ path: join(process.env.SHOT_DIR, `${name}.png`) });
}]);
exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1280, height: 820 } }));
