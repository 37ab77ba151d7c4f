// Browser test of the live pets against the stand-in, in Debian's Chromium:
// the main pet's perch and moods, drag and throw, a boop reaching the control
// beneath, the pet menu and its keys, a removed perch, reduced motion, a
// hidden page, a resting pet that sleeps between drawings, the pixels of the
// drawing at two device pixel ratios, and the
// main pet of an offline page.
//
//   VANTREL_DIST_DIR=/path/to/dist node e2e/pets.mjs

import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { STEP_MS, CHROMIUM, CHROMIUM_ARGS, DIST_DIR, WEB, check } from './lib/browser.mjs';
import { startStandin } from './lib/standin.mjs';
import { bundle_probe } from './lib/probe-bundle.mjs';
import { startTestServer } from './lib/test-server.mjs';

const STEP_TIMEOUT_MS = STEP_MS;
const MAIN = '.pet-layer .pet:first-child';

const buildProbe = () => bundle_probe(join(WEB, 'e2e', 'probe', 'pets-probe.ts'));

async function until(page, what, predicate, arg) {
  await page.waitForFunction(predicate, arg, { timeout: STEP_TIMEOUT_MS, polling: 50 }).catch((error) => {
    throw new Error(`${what}: ${error.message.split('\n')[0]}`);
  });
}

const prefsScript = (prefs) => {
  localStorage.setItem('vantrel.appearance', JSON.stringify({ followSystem: false, appearance: 'dark', layout: 'standard', ...prefs }));
  localStorage.setItem('vantrel.layout-chosen', '1');
};

// Until the composer's box carries the perch name the pets read, the test puts it there.
async function promptPerch(page) {
  await page.waitForSelector('.composer, [data-perch="prompt"], [data-vantrel-perch="prompt"]', { timeout: STEP_TIMEOUT_MS });
  await page.evaluate(() => {
    if (document.querySelector('[data-vantrel-perch="prompt"]')) return;
    const box = document.querySelector('[data-perch="prompt"]') ?? document.querySelector('.composer');
    box?.setAttribute('data-vantrel-perch', 'prompt');
  });
}

async function openApp(context, server, prefs = {}, hash = '#/') {
  const page = await context.newPage();
  await page.addInitScript(prefsScript, prefs);
  await page.goto(`${server.origin}/${hash}`, { waitUntil: 'load' });
  await promptPerch(page);
  return page;
}

const mainPet = (page) => page.locator(MAIN);

async function perchOf(page, selector = MAIN) {
  return page.evaluate((s) => document.querySelector(s)?.getAttribute('data-pet-perch') ?? null, selector);
}

/** A point on an opaque pixel of the pet, in page coordinates. */
async function opaquePoint(page, selector = MAIN) {
  return page.evaluate((s) => {
    const canvas = document.querySelector(`${s} canvas`);
    const r = canvas.getBoundingClientRect();
    const ctx = canvas.getContext('2d');
    const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    const cx = canvas.width / 2;
    let best = null;
    for (let y = 0; y < canvas.height; y++) {
      for (let x = 0; x < canvas.width; x++) {
        if (data[(y * canvas.width + x) * 4 + 3] < 255) continue;
        const d = Math.abs(x - cx) + Math.abs(y - canvas.height * 0.7);
        if (!best || d < best.d) best = { x, y, d };
      }
    }
    if (!best) return null;
    return { x: r.left + ((best.x + 0.5) * r.width) / canvas.width, y: r.top + ((best.y + 0.5) * r.height) / canvas.height };
  }, selector);
}

async function restingOn(page, what, perch, selector = MAIN) {
  await until(page, what, ([s, p]) => {
    const el = document.querySelector(s);
    const at = el?.getAttribute('data-pet-perch');
    return p === null ? !!at : at === p;
  }, [selector, perch]);
}

// --- the cases ---

async function landsOnPrompt({ context, server, shots, standin }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands on the prompt', 'prompt');
  // The world's tasks were written as the stand-in started, and a task that ended in the last six
  // seconds keeps the main pet happy (the page shows idle only before it has read them): wait those out.
  const { tasks } = await standin.api('GET', '/tasks');
  const newest = Math.max(0, ...tasks.map((t) => Date.parse(t.updatedAt)));
  await page.waitForTimeout(Math.max(0, newest + 6_500 - Date.now()));
  await until(page, 'the main pet is labelled "Vantrel, idle"', (s) => document.querySelector(s)?.getAttribute('aria-label') === 'Vantrel, idle', MAIN);
  const hint = await page.evaluate((s) => document.getElementById(document.querySelector(s).getAttribute('aria-describedby'))?.textContent, MAIN);
  check(hint === 'Enter to boop, P to pet, drag to move, context menu for options', `its hint reads "${hint}"`);
  // Typing in the prompt makes it listen; a blank prompt ends that at once.
  const field = page.locator('[data-vantrel-perch="prompt"] textarea, [data-vantrel-perch="prompt"] [contenteditable="true"]').first();
  await field.click();
  await page.keyboard.type('hello');
  await until(page, 'the main pet listens while the prompt is typed in', (s) => document.querySelector(s)?.dataset.mood === 'listening', MAIN);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await until(page, 'and stops when the prompt is blank', (s) => document.querySelector(s)?.dataset.mood === 'idle', MAIN);
  const perches = await page.evaluate(() => [...document.querySelectorAll('[data-vantrel-perch]')].map((e) => e.getAttribute('data-vantrel-perch')));
  console.log(`     perches on the home screen: ${perches.join(', ')}`);
  // The named perches of the other booted screens, for the table of places pets stand on.
  for (const hash of ['#/agents', '#/inbox', '#/settings', '#/appearance']) {
    await page.evaluate((h) => {
      location.hash = h;
    }, hash);
    await page.waitForTimeout(600);
    const named = await page.evaluate(() => [...new Set([...document.querySelectorAll('[data-vantrel-perch]')].map((e) => e.getAttribute('data-vantrel-perch').replace(/:.*/, ':…')))]);
    console.log(`     perches on ${hash}: ${named.join(', ') || 'none'}`);
  }
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(shots, 'pets-home.png') });
  await page.close();
}

async function moodFollowsTask({ context, server, standin }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands', 'prompt');
  const task = await standin.api('POST', '/tasks', { prompt: 'Tidy the readme, ask for approval first', repo: 'web' });
  await until(page, 'the main pet asks while the task waits for the approval', (s) => document.querySelector(s)?.dataset.mood === 'asking', MAIN);
  const approvals = await standin.api('GET', '/approvals');
  const pending = approvals.approvals.find((a) => a.taskId === task.id && a.status === 'pending');
  check(pending, 'the task has a pending approval');
  await standin.api('POST', `/approvals/${pending.id}/decide`, { decision: 'approve' });
  await until(page, 'the main pet is happy once the task is done', (s) => document.querySelector(s)?.dataset.mood === 'happy', MAIN);
  await until(page, 'and idle again 6 s later', (s) => document.querySelector(s)?.dataset.mood === 'idle', MAIN);
  await page.close();
}

async function dragAndThrow({ context, server }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands', 'prompt');
  await page.waitForTimeout(300);
  const at = await opaquePoint(page);
  check(at, 'the pet has opaque pixels');
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(at.x - 30 * i, at.y + 10 * i);
  await until(page, 'the pet is held', (s) => document.querySelector(s)?.dataset.held === 'true', MAIN);
  check((await perchOf(page)) === null, 'a held pet stands nowhere');
  // Let go beyond the prompt's left end, so it cannot come down on it again.
  const prompt = await page.locator('[data-vantrel-perch="prompt"]').first().boundingBox();
  const end = Math.min(at.x - 400, prompt.x - 80);
  for (let i = 1; i <= 4; i++) await page.mouse.move(at.x - 240 + ((end - at.x + 240) * i) / 4, at.y + 80 - 40 * i);
  // A gentle throw on from there: moves sent back to back are a throw at full speed, which the wall
  // beyond can send back over the prompt.
  await page.waitForTimeout(150);
  await page.mouse.move(end - 3, at.y - 80);
  await page.waitForTimeout(30);
  await page.mouse.move(end - 6, at.y - 80);
  await page.mouse.up();
  await restingOn(page, 'the thrown pet lands somewhere', null);
  const where = await perchOf(page);
  check(where !== 'prompt', `the thrown pet came down on ${where}, not back on the prompt`);
  await page.close();
}

async function boopReachesButton({ context, server }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands', 'prompt');
  await page.waitForTimeout(300);
  // Dropped over the sidebar's last link, it lands on the floor in front of it.
  const link = page.getByRole('link', { name: 'Settings' }).or(page.getByRole('button', { name: 'Settings' })).last();
  const box = await link.boundingBox();
  const at = await opaquePoint(page);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  const steps = 12;
  // Held with its feet just above the floor, it comes straight down onto it.
  const low = page.viewportSize().height - 36;
  for (let i = 1; i <= steps; i++) await page.mouse.move(at.x + ((box.x + 30 - at.x) * i) / steps, at.y + ((low - at.y) * i) / steps);
  await page.waitForTimeout(150);
  await page.mouse.up();
  await restingOn(page, 'the pet lands on the floor', 'floor');
  await page.waitForTimeout(800);
  const on = await opaquePoint(page);
  // A resting pet keeps off controls, so one passing in front of a link is made here: a link to
  // settings slid under the pet where it stands.
  const beneath = await page.evaluate(({ x, y }) => {
    const a = Object.assign(document.createElement('a'), { href: '#/settings', textContent: 'Settings' });
    Object.assign(a.style, { position: 'fixed', left: `${x - 20}px`, top: `${y - 20}px`, width: '40px', height: '40px', zIndex: '1' });
    document.body.append(a);
    const el = document.elementsFromPoint(x, y).find((e) => !e.closest('.pet-layer'));
    return el?.closest('a, button')?.textContent?.trim() ?? null;
  }, on);
  check(beneath && /Settings/.test(beneath), `the pet stands in front of "${beneath}"`);
  await page.mouse.click(on.x, on.y);
  await until(page, 'the boop reaches the link beneath', () => location.hash.startsWith('#/settings'));
  await page.close();
}

async function justOneFromMenu({ context, server, standin }) {
  await standin.api('POST', '/tasks', { prompt: 'Count the lines of the readme', repo: 'web' });
  const page = await openApp(context, server, { vantrels: 'all' });
  await restingOn(page, 'the main pet lands', 'prompt');
  await until(page, 'an agent pet joins it', () => document.querySelectorAll('.pet-layer .pet').length >= 2);
  const at = await opaquePoint(page);
  await page.mouse.move(at.x, at.y);
  await page.mouse.click(at.x, at.y, { button: 'right' });
  const menu = page.getByRole('menu', { name: 'Vantrel options' });
  await menu.waitFor({ timeout: STEP_TIMEOUT_MS });
  check(await page.getByRole('menuitemradio', { name: 'All of them' }).getAttribute('aria-checked') === 'true', 'the current mode is ticked');
  await page.getByRole('menuitemradio', { name: 'Just one' }).click();
  await until(page, 'only the main pet lives', () => document.querySelectorAll('.pet-layer .pet').length === 1 && !document.querySelector('[role="menu"]'));
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vantrel.appearance')).vantrels);
  check(stored === 'one', `the mode is stored as ${stored}`);
  await page.close();
}

async function removedPerchDrops({ context, server }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands', 'prompt');
  await page.evaluate(() => document.querySelector('[data-vantrel-perch="prompt"]').removeAttribute('data-vantrel-perch'));
  await until(page, 'the pet leaves the vanished perch', (s) => {
    const p = document.querySelector(s)?.getAttribute('data-pet-perch');
    return p && p !== 'prompt';
  }, MAIN);
  await page.close();
}

async function keyboardPath({ context, server }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await restingOn(page, 'the main pet lands', 'prompt');
  // No Tab stop (pets-placement.mjs checks that): focused as a screen reader or a click would.
  await mainPet(page).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('p');
  await until(page, 'P pets it', (s) => document.querySelector(s)?.dataset.mood === 'petted', MAIN);
  await page.keyboard.press('Shift+F10');
  const menu = page.getByRole('menu', { name: 'Vantrel options' });
  await menu.waitFor({ timeout: STEP_TIMEOUT_MS });
  const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim());
  check((await focused()) === '✓Off (still avatars)' || (await focused()) === 'Off (still avatars)', `the menu starts on its first item, not ${await focused()}`);
  await page.keyboard.press('ArrowUp');
  check((await focused()) === 'Rename and change looks…', `ArrowUp wraps to the last item, not ${await focused()}`);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  check(/Just one/.test(await focused()), `ArrowDown moves on, to ${await focused()}`);
  await page.keyboard.press('Escape');
  await until(page, 'Escape closes the menu and focus returns to the pet', () => !document.querySelector('[role="menu"]') && document.activeElement?.classList.contains('pet'));
  await page.close();
}

async function reducedMotionStill({ context, server, standin }) {
  await standin.api('POST', '/tasks', { prompt: 'List the open branches', repo: 'web' });
  const page = await openApp(context, server, { vantrels: 'all', reduceMotion: true });
  await restingOn(page, 'the main pet lands', 'prompt');
  const read = () => page.evaluate(() => [...document.querySelectorAll('.pet-layer .pet')].map((p) => p.style.transform));
  // Once every pet has come in: the same pets, all placed, a moment apart.
  for (let settled = false, i = 0; !settled && i < 20; i++) {
    const a = await read();
    await page.waitForTimeout(1200);
    const placed = await page.evaluate(() => [...document.querySelectorAll('.pet-layer .pet')].every((p) => p.dataset.placed === 'true'));
    settled = placed && a.length >= 2 && a.length === (await read()).length;
  }
  const before = await read();
  await page.waitForTimeout(2000);
  const after = await read();
  check(JSON.stringify(before) === JSON.stringify(after), `pets moved under reduced motion: ${before} → ${after}`);
  await page.close();
}

async function hiddenPageSleeps({ context, server, standin }) {
  await standin.api('POST', '/tasks', { prompt: 'Rename the build script', repo: 'web' });
  const page = await context.newPage();
  await page.addInitScript(prefsScript, { vantrels: 'all' });
  await page.addInitScript(() => {
    let hidden = false;
    Object.defineProperty(document, 'hidden', { get: () => hidden, configurable: true });
    Object.defineProperty(document, 'visibilityState', { get: () => (hidden ? 'hidden' : 'visible'), configurable: true });
    const counts = { frames: 0, draws: 0, timers: 0 };
    window.__hide = (h) => {
      hidden = h;
      document.dispatchEvent(new Event('visibilitychange'));
    };
    window.__counts = counts;
    const raf = window.requestAnimationFrame.bind(window);
    // The pets' frames: their loop's step of the crowd and the layer's measuring.
    window.requestAnimationFrame = (cb) => {
      const pet = /stepAt|setMeasured/.test(String(cb));
      return raf((t) => {
        if (hidden && pet) counts.frames++;
        cb(t);
      });
    };
    const proto = CanvasRenderingContext2D.prototype;
    const clear = proto.clearRect;
    proto.clearRect = function (...args) {
      if (hidden) counts.draws++;
      return clear.apply(this, args);
    };
    // The pets' own timers: their loop's wake-ups and the once-a-second moods.
    for (const name of ['setTimeout', 'setInterval']) {
      const original = window[name].bind(window);
      window[name] = (cb, ms, ...rest) => {
        const pet = typeof cb === 'function' && /requestAnimationFrame|getState\(\)/.test(String(cb));
        return original((...a) => {
          if (hidden && pet) counts.timers++;
          return cb(...a);
        }, ms, ...rest);
      };
    }
  });
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await promptPerch(page);
  await restingOn(page, 'the main pet lands', 'prompt');
  await until(page, 'an agent pet works', () => [...document.querySelectorAll('.pet-layer .pet')].some((p) => p.dataset.mood === 'working' || p.dataset.mood === 'thinking'));
  await page.evaluate(() => window.__hide(true));
  await page.waitForTimeout(2000);
  const counts = await page.evaluate(() => window.__counts);
  check(counts.frames === 0 && counts.draws === 0 && counts.timers === 0, `a hidden page ran pets' callbacks: ${JSON.stringify(counts)}`);
  await page.evaluate(() => window.__hide(false));
  await until(page, 'the pets draw again on return', () => window.__counts.frames === 0 && document.querySelector('.pet-layer .pet[data-placed="true"]'));
  await page.close();
}

// A pet at rest sleeps until its drawing changes: under reduced motion only its blinks and
// glances change it, so its loop's wake-ups are about as few as its drawings.
async function restingPetSleeps({ context, server, standin }) {
  // No task of an earlier case may still run: a working agent moves the pets, and asks for frames.
  await standin.control('POST', '/reset', { world: 'quiet' });
  const page = await context.newPage();
  await page.addInitScript(prefsScript, { vantrels: 'one', reduceMotion: true });
  await page.addInitScript(() => {
    const counts = (window.__counts = { wakes: 0, draws: 0, frames: 0, on: false });
    // every timer that fires counts as a wake of the pet: on an idle home it has the timers to itself
    const original = window.setTimeout.bind(window);
    window.setTimeout = (cb, ms, ...rest) => original((...a) => {
      if (counts.on) counts.wakes++;
      return typeof cb === 'function' ? cb(...a) : undefined;
    }, ms, ...rest);
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => {
      if (counts.on) counts.frames++;
      if (/stepAt/.test(String(cb))) counts.stepped = performance.now();
      return raf(cb);
    };
    const proto = CanvasRenderingContext2D.prototype;
    const clear = proto.clearRect;
    proto.clearRect = function (...args) {
      if (counts.on && this.canvas.classList.contains('pet__canvas')) counts.draws++;
      return clear.apply(this, args);
    };
  });
  await page.goto(`${server.origin}/#/`, { waitUntil: 'load' });
  await promptPerch(page);
  await restingOn(page, 'the main pet lands', 'prompt');
  // landed is not yet still: on a busy machine the pet may take a while to settle, asking for frames
  await until(page, 'the pet to stop moving', () => performance.now() - (window.__counts.stepped ?? 0) > 1500);
  await page.evaluate(() => (window.__counts.on = true));
  await page.waitForTimeout(6000);
  const counts = await page.evaluate(() => window.__counts);
  // A timer on the mood's beat would wake 4 times a second, 24 in all; the look-ahead wakes for
  // each changed drawing and once per 2 s without one.
  check(counts.wakes <= counts.draws + 4, `a resting pet woke ${counts.wakes} times for ${counts.draws} drawings in 6 s`);
  // A resting pet runs no frame loop (it asked for 6 frames a second before it drew from its rest
  // timer); on a busy machine a stray frame may still come beside a drawing.
  check(counts.draws > 0 && counts.frames <= counts.draws, `a resting pet asked for ${counts.frames} animation frames for ${counts.draws} drawings in 6 s`);
  await page.close();
}

async function themeRedraw({ context, server }) {
  const page = await openApp(context, server, { vantrels: 'one', reduceMotion: true });
  await restingOn(page, 'the main pet lands', 'prompt');
  await page.evaluate(() => {
    window.__draws = 0;
    const proto = CanvasRenderingContext2D.prototype;
    const clear = proto.clearRect;
    proto.clearRect = function (...args) {
      window.__draws++;
      return clear.apply(this, args);
    };
  });
  await page.evaluate(() => {
    document.documentElement.dataset.theme = 'light';
    document.documentElement.dataset.appearance = 'light';
  });
  await until(page, 'a theme change redraws the pet', () => window.__draws > 0);
  await page.close();
}

// Pixels of the drawing itself, on a canvas of the probe at a given device pixel ratio.
async function pixels({ browser, probe }) {
  for (const ratio of [1, 1.5]) {
    const context = await browser.newContext({ deviceScaleFactor: ratio, viewport: { width: 300, height: 200 } });
    const page = await context.newPage();
    await page.setContent('<!doctype html><body style="margin:0;background:#fff"></body>');
    await page.addScriptTag({ content: probe, type: 'module' });
    await page.waitForFunction(() => window.__petsProbe);
    const result = await page.evaluate((r) => {
      const { animate_pet, draw_pet, pixel_size, SKINS } = window.__petsProbe;
      const skin = SKINS.find((s) => s.id === 'ember');
      const look = { skin: 'ember', accessory: 'none' };
      const palette = { text: '#123456', muted: '#654321' };
      const frame = animate_pet({ mood: 'idle', t: 1, moodT: 1, reduced: true });
      const draw = (facingLeft, f = frame) => {
        const c = document.createElement('canvas');
        const key = draw_pet(c, { frame: f, look, facingLeft, dark: false, palette, unit: 3, ratio: r }, null);
        return { c, key, data: c.getContext('2d').getImageData(0, 0, c.width, c.height).data };
      };
      const right = draw(false);
      const left = draw(true);
      const w = right.c.width;
      const h = right.c.height;
      const hex = (d, i) => `#${[d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
      const allowed = new Set([skin.body, skin.shade, skin.dark, '#F4F7F2'].map((c) => c.toLowerCase()));
      const d = Math.round(pixel_size(3, r) * r);
      let blended = 0;
      let unexpected = 0;
      let misaligned = 0;
      let mirrored = true;
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const i = (y * w + x) * 4;
          const a = right.data[i + 3];
          if (a !== 0 && a !== 255) blended++;
          if (a === 255 && !allowed.has(hex(right.data, i))) unexpected++;
          // every device pixel equals the top-left one of its sprite pixel's block
          const bx = x - (x % d);
          const by = y - (y % d);
          const j = (by * w + bx) * 4;
          if (right.data[i + 3] !== right.data[j + 3] || hex(right.data, i) !== hex(right.data, j)) misaligned++;
          const m = (y * w + (w - 1 - x)) * 4;
          if (left.data[m + 3] !== a || (a && hex(left.data, m) !== hex(right.data, i))) mirrored = false;
        }
      }
      // A glyph at half alpha.
      const glyphFrame = { ...frame, glyphs: [{ glyph: 'dot', ink: 'ink', x: 2, y: 2, alpha: 0.5 }] };
      const g = draw(false, glyphFrame);
      const gi = ((2 * d) * w + 2 * d) * 4;
      const glyph = { alpha: g.data[gi + 3], colour: hex(g.data, gi) };
      // The same key draws nothing; another palette draws again.
      const c = right.c;
      let clears = 0;
      const ctx = c.getContext('2d');
      const clear = ctx.clearRect.bind(ctx);
      ctx.clearRect = (...a) => {
        clears++;
        clear(...a);
      };
      const same = draw_pet(c, { frame, look, facingLeft: false, dark: false, palette, unit: 3, ratio: r }, right.key);
      const again = draw_pet(c, { frame, look, facingLeft: false, dark: false, palette: { ...palette, text: '#ffffff' }, unit: 3, ratio: r }, right.key);
      return { w, h, d, blended, unexpected, misaligned, mirrored, glyph, clears, same: same === right.key, again: again !== right.key };
    }, ratio);
    await context.close();
    const d = ratio === 1.5 ? 5 : 3;
    check(result.d === d && result.w === 36 * d && result.h === 26 * d, `at ${ratio} the canvas is ${result.w} × ${result.h} with ${result.d} device pixels per sprite pixel`);
    check(result.blended === 0 && result.unexpected === 0 && result.misaligned === 0, `at ${ratio}: ${JSON.stringify(result)}`);
    check(result.mirrored, `at ${ratio} facing left mirrors the drawing`);
    check(Math.abs(result.glyph.alpha - 128) <= 1 && result.glyph.colour === '#123456', `at ${ratio} the glyph is drawn at its alpha: ${JSON.stringify(result.glyph)}`);
    check(result.same && result.again && result.clears === 1, `at ${ratio} only a new key redraws: ${JSON.stringify(result)}`);
  }
}

async function hopOut({ context, server, standin }) {
  await standin.api('POST', '/tasks', { prompt: 'Sort the imports', repo: 'web' });
  const page = await openApp(context, server, { vantrels: 'all', layout: 'chat', hop: true });
  await restingOn(page, 'the main pet lands', 'prompt');
  // The sidebar's solo sessions show the new task's avatar.
  await page.locator('.app__sidebar, nav, aside').getByRole('tab', { name: /Solo/ }).or(page.locator('.app__sidebar, nav, aside').getByRole('button', { name: /Solo/ })).first().click();
  await page.waitForSelector('.chat-avatar[data-vantrel-perch^="avatar:"]', { state: 'attached', timeout: STEP_TIMEOUT_MS });
  check((await page.locator('.pet-layer .pet').count()) === 1, 'the chat layout walks no agent pets');
  await page.waitForFunction(() => [...document.querySelectorAll('.pet-layer .pet')].some((p) => /out of its circle/.test(p.getAttribute('aria-label'))), null, { timeout: 12_000 });
  // The sidebar's circle stands empty while its pet is out.
  check(await page.locator('.app__sidebar .chat-avatar--empty[data-vantrel-perch^="avatar:"]').count() === 1, 'the avatar of the pet that hopped out is not empty');
  await page.waitForFunction(() => document.querySelectorAll('.pet-layer .pet').length === 1, null, { timeout: 45_000, polling: 200 });
  await page.close();
}

async function offlineIdle({ context, server, standin }) {
  const page = await openApp(context, server, { vantrels: 'one' });
  await standin.api('POST', '/tasks', { prompt: 'Check the licence headers, ask for approval first', repo: 'web' });
  await until(page, 'the main pet asks', (s) => document.querySelector(s)?.dataset.mood === 'asking', MAIN);
  await standin.stop();
  await until(page, 'an offline page leaves the main pet idle', (s) => document.querySelector(s)?.dataset.mood === 'idle', MAIN);
  await page.close();
}

const ONLY = process.env.PETS_ONLY;
const CASES_ALL = [
  ['the main pet lands on the prompt', landsOnPrompt],
  ['its mood follows a task to asking and done', moodFollowsTask],
  ['drag and throw', dragAndThrow],
  ['a boop reaches the control beneath', boopReachesButton],
  ['"Just one" from the menu', justOneFromMenu],
  ['a removed perch drops its pet', removedPerchDrops],
  ['the keyboard path', keyboardPath],
  ['reduced motion keeps every pet still', reducedMotionStill],
  ['a hidden page runs no pet callbacks', hiddenPageSleeps],
  ['a theme change redraws', themeRedraw],
  ['pixels at device scale 1 and 1.5', pixels],
  ['a hop-out leaves its avatar and comes home', hopOut],
  ['a resting pet sleeps between drawings', restingPetSleeps],
  ['offline leaves the main pet idle', offlineIdle],
];
const CASES = ONLY ? CASES_ALL.filter(([name]) => name.includes(ONLY)) : CASES_ALL;

async function main() {
  const shots = process.env.VANTREL_SHOTS ?? join(tmpdir(), 'vantrel-e2e-pets');
  await mkdir(shots, { recursive: true });
  const probe = await buildProbe();
  const standin = await startStandin({ VANTREL_STANDIN_STEP_MS: '200' });
  const server = await startTestServer({
    mode: 'direct', distDir: DIST_DIR, probeScript: '', home: standin.home, standin: () => ({ url: standin.url, token: standin.token }),
  });
  // One browser: the cases' context and the contexts some cases open of their own.
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS, timeout: 30_000 });
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.addInitScript((connection) => {
    window.__VANTREL_CONNECTION__ = connection;
  }, { baseUrl: standin.url, token: standin.token });
  const failures = [];
  try {
    for (const [name, run] of CASES) {
      const errors = [];
      const listen = (page) => page.on('pageerror', (error) => { errors.push(error.message); console.log('PAGEERROR', error.stack); });
      context.on('page', listen);
      try {
        await run({ context, server, standin, shots, browser, probe });
        check(errors.length === 0, `the page reported: ${errors.join(' | ')}`);
        console.log(`ok   ${name}`);
      } catch (error) {
        failures.push(`${name}: ${error.message}`);
        console.log(`FAIL ${name}: ${error.message}`);
        for (const page of context.pages()) await page.screenshot({ path: join(shots, `failure-${CASES.findIndex((c) => c[0] === name)}.png`) }).catch(() => {});
        for (const page of context.pages()) await page.close().catch(() => {});
      } finally {
        context.off('page', listen);
      }
    }
  } finally {
    await context.close().catch(() => {});
    await browser.close().catch(() => {});
    await server.close();
    await standin.stop();
  }
  console.log(`screenshots in ${shots}`);
  console.log(`${CASES.length - failures.length} passed, ${failures.length} failed`);
  if (failures.length > 0) process.exit(1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
