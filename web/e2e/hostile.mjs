// Browser test of hostile content in the page, in Debian's Chromium under the
// shell's policy: Markdown links and routes with malformed percent escapes,
// file names with bidi and control characters or 400 characters, and diagrams
// that ask for HTML labels, click callbacks and a looser security level.
//
//   node e2e/hostile.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { STEP_MS, check } from './lib/browser.mjs';
import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };

const LINKS = [
  '# Escapes',
  '',
  'See [notes](#%), [more](#%E0%A4%A), [half](#caf%C3%A9%) and [surrogate](#%ED%A0%80).',
  '',
].join('\n');

const DIAGRAMS = [
  '# Diagrams',
  '',
  '```mermaid',
  '%%{init: {"securityLevel": "loose", "htmlLabels": true, "flowchart": {"htmlLabels": true}, "secure": []}}%%',
  'graph TD',
  '  A["<img src=x onerror=window.__hostile=1>label"] --> B["<b onmouseover=alert(1)>B</b>"]',
  '  click A callback "tip"',
  '  click B call alert(2)',
  '  click A href "javascript:alert(3)"',
  '```',
  '',
  '```mermaid',
  '---',
  'config:',
  '  securityLevel: loose',
  '  htmlLabels: true',
  '---',
  'sequenceDiagram',
  '  A->>B: <img src=x onerror=window.__hostile=2>',
  '```',
  '',
  // an actor's menu, drawn by the library with an inline click handler
  '```mermaid',
  'sequenceDiagram',
  '  participant A',
  '  A->>A: x',
  '  link A: x @ javascript:alert(1)',
  '  links A: {"Docs": "javascript:window.__hostile=3"}',
  '```',
  '',
].join('\n');

const SPOOF = 'report\u202egnp.exe';
const LONG = `${'very-long-name-'.repeat(26)}end.txt`;

async function openApp(page, server, hash = '#/') {
  await open_app(page, server, hash, { storage: { 'vantrel.layout-chosen': '1', 'vantrel.setup.v1': { dismissed: true } } });
}

/** A finished task whose walkthrough is `markdown`, plus files of the given names. */
async function seedTask(standin, title, markdown, names = []) {
  const { tasks } = await standin.control('POST', '/seed', { tasks: [{ title, prompt: title, repo: 'web', state: 'done' }] });
  const taskId = tasks[0].id;
  await standin.control('POST', '/seed', {
    artifacts: [
      { taskId, kind: 'walkthrough', name: 'walkthrough.md', mediaType: 'text/markdown', text: markdown },
      ...names.map((name) => ({ taskId, kind: 'deliverable', name, mediaType: 'text/plain', text: 'x' })),
    ],
  });
  return taskId;
}

const CASES = [
  ['links and routes with malformed escapes draw as text', async ({ page, server, standin, shots }) => {
    const taskId = await seedTask(standin, 'Escapes in links', LINKS);
    await openApp(page, server, `#/tasks/${encodeURIComponent(taskId)}`);
    await page.locator('.md h1', { hasText: 'Escapes' }).waitFor(T);
    for (const [name, href] of [['notes', '#%'], ['more', '#%E0%A4%A'], ['half', '#caf%C3%A9%'], ['surrogate', '#%ED%A0%80']]) {
      const link = page.getByRole('link', { name, exact: true });
      check(await link.getAttribute('href') === href, `the ${name} link lost its address`);
    }
    await page.getByRole('link', { name: 'notes', exact: true }).click();
    await page.screenshot({ path: join(shots, 'hostile-links.png') });

    for (const hash of ['#/tasks/%', '#/tasks/%E0%A4%A', '#/chats/c1?message=%']) {
      await page.evaluate((h) => {
        window.location.hash = h;
      }, hash);
      await page.waitForFunction((h) => window.location.hash === h, hash, T);
      if (hash.startsWith('#/tasks/')) await page.getByText(`No task ${hash.slice('#/tasks/'.length)}`, { exact: true }).waitFor(T);
      // the frame stays: the page did not fall over
      await page.getByText('Inbox', { exact: true }).first().waitFor(T);
    }
  }],

  ['file names with bidi and control characters show escaped, and a long one stays in its panel', async ({ page, server, standin, shots }) => {
    const taskId = await seedTask(standin, 'Hostile file names', '# Files', [SPOOF, 'bell\u0007.txt', LONG]);
    await openApp(page, server, `#/tasks/${encodeURIComponent(taskId)}`);
    // the thread's kept files
    const kept = page.locator('details.files');
    // The session's level banner is read after the thread and comes in above it: under a full suite
    // a click that landed as it did hit the row above and left the list shut. A user clicks again.
    for (let tries = 0; !(await kept.evaluate((d) => d.open)); tries += 1) {
      check(tries < 5, 'the kept files did not open');
      await kept.locator('summary').click();
      await page.waitForTimeout(300);
    }
    await kept.getByText('report\\u202Egnp.exe').waitFor(T);
    check(!(await kept.innerText()).includes('\u202e'), 'a bidi control reached the kept files');
    const keptFits = await kept.evaluate((el) => [...el.querySelectorAll('.artifact-name')].every((n) => n.getBoundingClientRect().right <= el.getBoundingClientRect().right + 1));
    check(keptFits, 'a kept file name runs past the thread');
    await page.screenshot({ path: join(shots, 'hostile-kept-files.png') });

    // the Run panel's files
    await page.getByRole('button', { name: 'Show the Run panel' }).click();
    await page.getByRole('button', { name: 'All details' }).click();
    await page.getByRole('tab', { name: 'Files' }).click();
    const list = page.locator('.files-tab');
    await list.getByText('report\\u202Egnp.exe').waitFor(T);
    await list.getByText('bell\\u0007.txt').waitFor(T);
    check(!(await list.innerText()).includes('\u202e'), 'a bidi control reached the list');
    const long = list.locator('.files-tab__file', { hasText: 'end.txt' });
    check(await long.getAttribute('title') === LONG, 'the long name has no title');
    const fits = await list.evaluate((el) => {
      const box = el.getBoundingClientRect();
      return [...el.querySelectorAll('.files-tab__file')].every((b) => b.getBoundingClientRect().right <= box.right + 1) && el.scrollWidth <= el.clientWidth + 1;
    });
    check(fits, 'a file name runs past its panel');
    await long.click();
    const title = page.locator('.file-viewer__name');
    await title.waitFor(T);
    const inside = await title.evaluate((el) => el.getBoundingClientRect().right <= el.closest('.file-viewer').getBoundingClientRect().right + 1);
    check(inside, "the viewer's title runs past its panel");
    await page.screenshot({ path: join(shots, 'hostile-files.png') });
  }],

  ['hostile diagrams draw with no policy refusal and run nothing', async ({ page, server, standin, shots }) => {
    await page.addInitScript(() => {
      window.__refusals = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__refusals.push(`${e.violatedDirective} ${e.sample}`));
    });
    const taskId = await seedTask(standin, 'Hostile diagrams', DIAGRAMS);
    await openApp(page, server, `#/tasks/${encodeURIComponent(taskId)}`);
    await page.locator('.md h1', { hasText: 'Diagrams' }).waitFor(T);
    await page.waitForFunction(() => document.querySelectorAll('.mermaid--drawing').length === 0 && document.querySelectorAll('.mermaid').length === 3, null, T);
    const drawn = await page.locator('img.mermaid__img').count();
    const failed = await page.locator('.mermaid--failed').count();
    check(drawn + failed === 3, `the diagrams neither drew nor failed (${drawn} drawn)`);
    check(drawn >= 1, 'no hostile diagram was drawn');
    const { refusals, hostile } = await page.evaluate(() => ({ refusals: window.__refusals, hostile: window.__hostile ?? null }));
    check(refusals.length === 0, `the page's policy had to refuse: ${refusals.join(' | ')}`);
    check(hostile === null, 'a diagram ran its handler');
    // what the drawn images hold: no handler attribute and no script URL, only text that reads like one
    const bad = await page.locator('img.mermaid__img').evaluateAll((imgs) => imgs.flatMap((img) => {
      const svg = new DOMParser().parseFromString(decodeURIComponent(img.src.slice(img.src.indexOf(',') + 1)), 'image/svg+xml');
      return [...svg.querySelectorAll('*')].flatMap((el) => [...el.attributes])
        .filter((a) => /^on/i.test(a.name) || /^\s*javascript:/i.test(a.value)).map((a) => `${a.name}="${a.value}"`);
    }));
    check(bad.length === 0, `a drawn diagram holds ${bad.join(', ')}`);
    await page.screenshot({ path: join(shots, 'hostile-diagrams.png') });
  }],
];

exit_with(() => run_app_cases(CASES, { csp: true }));
