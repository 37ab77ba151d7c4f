// Browser test of where the live pets rest, in Debian's Chromium against the
// stand-in's demo world with every pet out: on the home, a session and settings, no
// resting pet's drawn pixels cover a control or a line of text
// the user has to read or click, looked at several times as the pets wander;
// no pet shows over a modal dialog; and a pet is no Tab stop, while the pets' menu opens by its own key.
//
//   node e2e/pets-placement.mjs
//   VANTREL_DIST_DIR=/path/to/dist  build output to serve (default: <repo>/dist)
//   VANTREL_SHOTS=/some/dir  also keep the screenshots there

import { join } from 'node:path';

import { exit_with, run_app_cases } from './lib/app-cases.mjs';
import { STEP_MS, check } from './lib/browser.mjs';
import { openApp as open_app } from './lib/open-app.mjs';

const T = { timeout: STEP_MS };
const LOOKS = 6;

async function openApp(page, server, hash) {
  await open_app(page, server, hash, { storage: {
    'vantrel.appearance': { layout: 'standard', appearance: 'dark', followSystem: false, vantrels: 'all' },
    'vantrel.layout-chosen': '1',
    'vantrel.tab': 'solo',
  } });
  await page.waitForFunction(() => document.querySelectorAll('.pet-layer .pet[data-placed="true"]').length >= 1, null, T);
}

// In the page: for each pet at rest (the same place a moment apart), the box of
// its drawn pixels, and what of the page it covers there: controls, and lines of
// text shown on top at the place they meet.
async function covered() {
  const pets = [...document.querySelectorAll('.pet-layer .pet[data-placed="true"]')];
  const place = () => pets.map((p) => p.style.transform);
  const before = place();
  await new Promise((r) => setTimeout(r, 400));
  const after = place();
  const CONTROLS = 'button, a[href], input, select, textarea, summary, label, [role="button"], [role="link"], [role="menuitem"], [role="checkbox"], [role="switch"], [role="tab"], [role="radio"], [role="meter"], [role="progressbar"], meter, progress, .v-badge, .badge, .count, .counter';
  const boxes = [];
  pets.forEach((pet, i) => {
    if (before[i] !== after[i] || pet.dataset.held) return;
    const canvas = pet.querySelector('canvas');
    const r = canvas.getBoundingClientRect();
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        if (data[(y * canvas.width + x) * 4 + 3] === 0) continue;
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x + 1); y1 = Math.max(y1, y + 1);
      }
    }
    if (x0 === Infinity) return;
    const sx = r.width / canvas.width;
    const sy = r.height / canvas.height;
    boxes.push({ name: pet.getAttribute('aria-label'), perch: pet.dataset.petPerch, left: r.left + x0 * sx, top: r.top + y0 * sy, right: r.left + x1 * sx, bottom: r.top + y1 * sy });
  });
  // Overlaps of a pixel or two are feet on a border, not a cover.
  const meet = (a, b) => {
    const left = Math.max(a.left, b.left);
    const right = Math.min(a.right, b.right);
    const top = Math.max(a.top, b.top);
    const bottom = Math.min(a.bottom, b.bottom);
    return right - left > 2 && bottom - top > 2 ? { x: (left + right) / 2, y: (top + bottom) / 2 } : null;
  };
  const shown_at = (el, at) => {
    const hit = document.elementFromPoint(at.x, at.y);
    return hit !== null && (hit === el || el.contains(hit));
  };
  const layer = document.querySelector('.pet-layer');
  const what = (el) => `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? `.${el.className.trim().split(/\s+/)[0]}` : ''} "${(el.getAttribute('aria-label') ?? el.textContent ?? '').trim().slice(0, 40)}"`;
  const found = [];
  const controls = [...document.querySelectorAll(CONTROLS)].filter((el) => !layer?.contains(el));
  const walker = document.createTreeWalker(document.getElementById('root'), NodeFilter.SHOW_TEXT);
  const lines = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (/\S/.test(n.textContent)) lines.push(n);
  for (const box of boxes) {
    for (const el of controls) {
      for (const rect of el.getClientRects()) {
        const at = meet(box, rect);
        if (at && shown_at(el, at)) {
          found.push(`${box.name} on ${box.perch} covers the control ${what(el)}`);
          break;
        }
      }
    }
    for (const text of lines) {
      const range = document.createRange();
      range.selectNodeContents(text);
      for (const rect of range.getClientRects()) {
        const at = meet(box, rect);
        if (at && shown_at(text.parentElement, at)) {
          found.push(`${box.name} on ${box.perch} covers the text "${text.textContent.trim().slice(0, 40)}"`);
          break;
        }
      }
    }
  }
  return { resting: boxes.length, found };
}

const PLACES = [
  ['the home', '#/'],
  ['a session', '#/tasks/demo-running'],
  ['settings', '#/settings'],
];

// Modal dialogs over each place: one drawn inside the view (under the pets' layer in the page's
// stacking) and one drawn at the page's top.
const MODALS = [
  ['the rewind dialog of a session', '#/tasks/demo-merge-3', async (page) => {
    await page.getByRole('button', { name: /Checkpoint · Rewind/ }).first().click(T);
    return page.getByRole('dialog', { name: 'Rewind' });
  }],
  ['the keyboard shortcuts on the home', '#/', async (page) => {
    await page.keyboard.press('Control+/');
    return page.getByRole('dialog', { name: 'Keyboard shortcuts' });
  }],
];

/** How many pets are drawn where the user can see them. */
const pets_shown = () => [...document.querySelectorAll('.pet-layer .pet[data-placed="true"]')].filter((p) => p.checkVisibility({ visibilityProperty: true, opacityProperty: true })).length;

const CASES = [
  ...PLACES.map(([name, hash]) => [`no resting pet covers a control or a line of text on ${name}`, async ({ page, server, shots }) => {
    await openApp(page, server, hash);
    const found = new Set();
    let resting = 0;
    for (let i = 0; i < LOOKS; i++) {
      await page.waitForTimeout(1500);
      const seen = await page.evaluate(covered);
      resting = Math.max(resting, seen.resting);
      for (const f of seen.found) found.add(f);
      await page.screenshot({ path: join(shots, `pets-${name.replace(/\W+/g, '-')}-${i}.png`) });
    }
    console.log(`     ${name}: up to ${resting} pets at rest`);
    check(resting > 0, `no pet came to rest on ${name}`);
    check(found.size === 0, `on ${name}:\n  ${[...found].join('\n  ')}`);
  }]),
  ...MODALS.map(([name, hash, open]) => [`no pet shows over ${name}`, async ({ page, server, shots }) => {
    await openApp(page, server, hash);
    check((await page.evaluate(pets_shown)) > 0, `no pet shows on ${hash} before the dialog opens`);
    const dialog = await open(page);
    await dialog.waitFor(T);
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(shots, `pets-modal-${name.replace(/\W+/g, '-')}.png`) });
    check((await page.evaluate(pets_shown)) === 0, `pets show over ${name}`);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden', ...T });
    await page.waitForFunction(pets_shown, null, T);
  }]),
  ['a pet is no Tab stop; Shift+F10 away from the controls opens the pets\u2019 menu', async ({ page, server }) => {
    await openApp(page, server, '#/');
    check(await page.evaluate(() => [...document.querySelectorAll('.pet-layer .pet')].every((p) => p.tabIndex < 0)), 'a pet is in the Tab order');
    // Focused some other way (a click, a screen reader), a pet shows its ring.
    const ring = await page.evaluate(() => {
      const pet = document.querySelector('.pet-layer .pet');
      pet.focus();
      return getComputedStyle(pet.querySelector('.pet__canvas')).outlineStyle;
    });
    check(ring !== 'none', 'a focused pet shows no focus ring');
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('menu', { name: 'Vantrel options' });
    await menu.waitFor(T);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('[role="menu"]') && document.querySelectorAll('.pet-layer .pet').length === 1, null, T);
    // In a field the key is the field's own.
    await page.getByRole('textbox').first().focus();
    await page.keyboard.press('Shift+F10');
    await page.waitForTimeout(300);
    check(!(await menu.isVisible()), 'Shift+F10 in the prompt box opened the pets\u2019 menu');
  }],
];

exit_with(() => run_app_cases(CASES, { env: { VANTREL_STANDIN_WORLD: 'demo' }, viewport: { width: 1440, height: 900 } }));
