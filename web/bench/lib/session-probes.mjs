// The session bench's world and the scripts it runs in the page, shared by the Chromium lane
// (bench/session.mjs) and the WebKitGTK lane (bench/webkit.mjs). Each page script takes at most
// one argument, so Playwright's evaluate and WebDriver's execute call it alike.

export const KEYS = 30;

/**
 * A session of `blocks` blocks, two for every three events (a reply, then a tool call and its
 * result), through the stand-in's control API (`control(method, path, body)`), alone in a fresh
 * `world`: a small session beside a long one in the same world loads the long one's events too.
 * With `beside`, a session of that many blocks is seeded in the world first.
 */
export async function seed_session(control, blocks, world = 'demo', beside = 0) {
  await control('POST', '/reset', { world });
  // a session of `beside` blocks seeded first, for a case that asks what a long one costs the others
  if (beside > 0) await seed_blocks(control, beside);
  return seed_blocks(control, blocks);
}

async function seed_blocks(control, blocks) {
  const { tasks } = await control('POST', '/seed', { tasks: [{ title: `A session of ${blocks} blocks`, prompt: 'Keep going', repo: 'web', state: 'in_progress' }] });
  const taskId = tasks[0].id;
  const { steps } = await control('POST', '/seed', { steps: [{ taskId, state: 'running', endedAt: null }] });
  const stepId = steps[0].id;
  const events = [];
  const progress = (message) => events.push({ type: 'step.progress', data: { taskId, stepId, message } });
  for (let b = 1, n = 0; b < blocks; n += 1) {
    const turn = 1 + Math.floor(n / 10);
    progress({ type: 'assistant', turn, text: `Reply ${n}: still **working** on \`part ${n}\`, ${'and more '.repeat(n % 12)}done.` });
    b += 1;
    if (b >= blocks) break;
    progress({ type: 'tool_call', turn, id: `c${n}`, name: 'bash', args: JSON.stringify({ command: `cat src/file-${n}.ts` }) });
    progress({ type: 'tool_result', turn, id: `c${n}`, name: 'bash', ok: true, preview: '[exit code 0]\none\ntwo\n' });
    b += 1;
  }
  for (let i = 0; i < events.length; i += 1_000) await control('POST', '/seed', { events: events.slice(i, i + 1_000) });
  const last = [...events].reverse().find((e) => e.data.message.type === 'assistant').data.message.text;
  return { taskId, stepId, last: last.slice(0, last.indexOf(':')) };
}

/** The events the bench sends once the session is drawn: one more block, and a streamed reply's steps. */
export const added_block = (session, tag) => ({
  type: 'step.progress', data: { taskId: session.taskId, stepId: session.stepId, message: { type: 'assistant', turn: 900, text: `Added ${tag} at the end.` } },
});
export const live_step = (session, offset, text) => ({ data: { taskId: session.taskId, stepId: session.stepId, message: { type: 'reply_delta', turn: 901, offset, text } } });

/**
 * In the page, before the change is timed: `__paintedAfter(text)` resolves with the epoch time
 * of the frame painted after the text appears; every keydown's time to the frame after it goes
 * into `__keyTimes`. Installed once per document.
 */
export function install_watchers() {
  if (window.__paintedAfter) return;
  // What the page asks of the engine: animation frames requested, and reads of layout (each may
  // force a style and layout pass); the bench's own frames and reads go by the unwrapped ones.
  const counts = { frames: 0, reads: 0 };
  window.__counts = () => ({ ...counts });
  const raf = window.requestAnimationFrame.bind(window);
  window.__raf = raf;
  window.requestAnimationFrame = (cb) => {
    counts.frames += 1;
    return raf(cb);
  };
  const count_calls = (proto, name) => {
    const f = proto[name];
    proto[name] = function (...a) {
      counts.reads += 1;
      return f.apply(this, a);
    };
  };
  for (const name of ['getBoundingClientRect', 'getClientRects']) {
    count_calls(Element.prototype, name);
    count_calls(Range.prototype, name);
  }
  const style = window.getComputedStyle.bind(window);
  window.getComputedStyle = (...a) => {
    counts.reads += 1;
    return style(...a);
  };
  const raw = {};
  for (const [proto, names] of [[HTMLElement.prototype, ['offsetTop', 'offsetLeft', 'offsetWidth', 'offsetHeight']], [Element.prototype, ['clientTop', 'clientLeft', 'clientWidth', 'clientHeight', 'scrollTop', 'scrollLeft', 'scrollWidth', 'scrollHeight']]]) {
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d?.get) continue;
      raw[name] = d.get;
      Object.defineProperty(proto, name, { ...d, get() { counts.reads += 1; return d.get.call(this); } });
    }
  }
  window.__rawRead = (el, name) => raw[name].call(el);
  window.__paintedAfter = (text) => new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error(`"${text}" was not drawn within 60 s`)), 60_000);
    const painted = () => raf(() => setTimeout(() => resolve(performance.timeOrigin + performance.now()), 0));
    const has = (node) => node.textContent?.includes(text);
    if (document.body && has(document.body)) return painted();
    // only what came and the text that changed: the text of a changed node's whole subtree (a
    // long thread's list) would cost the page more than the change being timed
    const observer = new MutationObserver((records) => {
      for (const r of records) {
        if ((r.type === 'characterData' && has(r.target)) || [...r.addedNodes].some(has)) {
          observer.disconnect();
          return painted();
        }
      }
    });
    observer.observe(document, { childList: true, subtree: true, characterData: true });
  });
  window.__keyTimes = [];
  addEventListener('keydown', (e) => {
    const t = e.timeStamp;
    raf(() => setTimeout(() => window.__keyTimes.push(performance.now() - t), 0));
  }, true);
}

/** In the page: the counts since the watchers were installed. */
export const page_counts = () => window.__counts();

/** In the page: the bare textarea the keys are measured against. */
export function bare_textarea() {
  document.body.innerHTML = '<textarea id="bare" rows="3" style="width: 100%"></textarea>';
}

/** In the page: goes to the session and gives the epoch time it was asked for. */
export function go_to_session(taskId) {
  const t = performance.timeOrigin + performance.now();
  location.hash = `#/tasks/${encodeURIComponent(taskId)}`;
  return t;
}

/** In the page: whether the whole history is in (the end is drawn first, from what the stream brought). */
export const history_in = () => document.querySelector('.thread__scroll')?.textContent?.includes('Reply 0:') ?? false;

/** In the page: the transcript scrolled from its end to its top, 150 px a frame (at most 20 s of it). */
export async function scroll_to_top() {
  const box = document.querySelector('.thread__scroll');
  const top = () => window.__rawRead(box, 'scrollTop');
  const gaps = [];
  let last = performance.now();
  const end = performance.now() + 20_000;
  // a page that takes seconds a frame is cut short: its frames so far tell enough
  while (top() > 0 && gaps.length < 5_000 && performance.now() < end) {
    box.scrollTop = Math.max(0, top() - 150);
    const t = await new Promise((r) => window.__raf(r));
    gaps.push(t - last);
    last = t;
  }
  return { frames: gaps.length, max: Math.max(0, ...gaps), over33: gaps.filter((g) => g > 33.4).length };
}

/** In the page: from a click on "Jump to latest" to the frame after it; null without the button. */
export async function jump_to_latest() {
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.includes('Jump to latest'));
  if (!button) return null;
  const t = performance.now();
  button.click();
  await new Promise((r) => window.__raf(() => setTimeout(r, 0)));
  return performance.now() - t;
}

/** In the page: the JS heap in MiB (null where the engine does not say) and the elements. */
export const memory = () => ({
  heap: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : null,
  nodes: document.getElementsByTagName('*').length,
});

/**
 * `fn`'s value and what the page asked of the engine meanwhile: `counts()` gives the page's
 * running counts (and, where the engine tells, its style and layout passes).
 */
export async function counted(counts, fn) {
  const a = await counts();
  const v = await fn();
  const b = await counts();
  return [v, Object.fromEntries(Object.keys(b).map((k) => [k, b[k] - (a[k] ?? 0)]))];
}

/** The figures of one case, each beside what it cost in frames and layout. */
export const FIGURES = ['mount', 'block', 'live', 'key', 'scroll', 'jump'];

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => (v === null || v === undefined ? '-' : `${v.toFixed(1)} ms`);
const costs = (c) => (c ? ` [${Object.entries(c).map(([k, n]) => `${Math.round(n)} ${k}`).join(', ')}]` : '');
const median_counts = (cs) => {
  const known = cs.filter(Boolean);
  return known.length ? Object.fromEntries(Object.keys(known[0]).map((k) => [k, median(known.map((c) => c[k] ?? 0))])) : null;
};
const x = (a, b) => `${(a / b).toFixed(2)}x`;
const mib = (v) => (v === null ? '-' : `${v.toFixed(1)} MiB`);

const c = (r, f) => costs(r.counts?.[f]);
export const round_line = (id, r) =>
  `${id}: mount ${ms(r.mount)}${c(r, 'mount')}, block ${ms(r.block)}${c(r, 'block')}, live ${ms(r.live)}${c(r, 'live')}, key ${ms(r.key)}${c(r, 'key')} (bare ${ms(r.bare)}${c(r, 'bare')}), scroll longest ${ms(r.scroll.max)} ${r.scroll.over33}/${r.scroll.frames} over 33 ms${c(r, 'scroll')}, jump ${ms(r.jump)}${c(r, 'jump')}, heap ${mib(r.heap)}, ${r.nodes} elements`;

/**
 * Medians of each case's rounds, then the long session against the small one and the key against
 * the bare box of the same rounds, and each build against the first when there are two.
 * `runs` maps `${build}/${pets ? 'pets' : 'no pets'}/${size}` to rounds; `names` gives the
 * builds' printed names.
 */
export function report(runs, builds, sizes, names, rounds) {
  const fig = {};
  for (const [id, rs] of Object.entries(runs)) {
    const m = (f) => median(rs.map(f));
    const heaps = rs.map((r) => r.heap).filter((h) => h !== null);
    fig[id] = {
      mount: m((r) => r.mount), block: m((r) => r.block), live: m((r) => r.live), key: m((r) => r.key), bare: m((r) => r.bare),
      max: m((r) => r.scroll.max), over33: m((r) => r.scroll.over33), frames: m((r) => r.scroll.frames), jump: m((r) => r.jump ?? 0),
      heap: heaps.length ? median(heaps) : null, nodes: m((r) => r.nodes),
      counts: Object.fromEntries([...FIGURES, 'bare'].map((k) => [k, median_counts(rs.map((r) => r.counts?.[k]))])),
    };
    const f = fig[id];
    const [b, ...rest] = id.split('/');
    const k = (name) => costs(f.counts[name]);
    console.log(`${[names[b], ...rest].join('/')}: mount ${ms(f.mount)}${k('mount')}, block ${ms(f.block)}${k('block')}, live ${ms(f.live)}${k('live')}, key ${ms(f.key)}${k('key')} (bare ${ms(f.bare)}${k('bare')}), scroll ${f.frames} frames longest ${ms(f.max)} ${f.over33} over 33 ms${k('scroll')}, jump ${ms(f.jump)}${k('jump')}, heap ${mib(f.heap)}, ${f.nodes} elements (medians of ${rounds})`);
  }
  const [small, large] = [sizes[0], sizes[sizes.length - 1]];
  for (const b of builds) {
    for (const pets of ['pets', 'no pets']) {
      const l = fig[`${b}/${pets}/${large}`];
      const s = fig[`${b}/${pets}/${small}`];
      if (!l || !s) continue;
      console.log(`${names[b]}, ${pets}, ${large} against ${small} blocks: mount ${x(l.mount, s.mount)}, block ${x(l.block, s.block)}, live ${x(l.live, s.live)}, jump ${ms(l.jump - s.jump)} more, longest scroll frame ${ms(l.max)}; key against the bare box ${x(l.key, l.bare)}`);
    }
  }
  if (builds.length < 2) return;
  const [then, now] = builds;
  for (const pets of ['pets', 'no pets']) {
    const a = fig[`${now}/${pets}/${large}`];
    const t = fig[`${then}/${pets}/${large}`];
    if (!a || !t) continue;
    const heap = a.heap !== null && t.heap !== null ? `, heap ${x(a.heap, t.heap)}` : '';
    console.log(`${large} blocks, ${pets}, ${names[now]} against ${names[then]}: mount ${x(a.mount, t.mount)}, block ${x(a.block, t.block)}, live ${x(a.live, t.live)}, key ${x(a.key, t.key)}, longest scroll frame ${x(a.max, t.max)}, jump ${x(a.jump, t.jump)}${heap}`);
  }
}
