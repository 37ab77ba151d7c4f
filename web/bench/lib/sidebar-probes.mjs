// The sidebar bench's world and the scripts it runs in the page, shared by the Chromium lane
// (bench/sidebar.mjs) and the WebKitGTK lane (bench/webkit.mjs). Each page script takes at most
// one argument, so Playwright's evaluate and WebDriver's execute call it alike.

export const MORE = 2_000;

/** 2,000 more sessions in one project, "bulk", through the stand-in's control API. */
export async function seed_more(control) {
  const at = (i) => new Date(Date.UTC(2025, 0, 1) - i * 60_000).toISOString();
  for (let i = 0; i < MORE; i += 250) {
    const tasks = Array.from({ length: Math.min(250, MORE - i) }, (_, j) => {
      const n = i + j;
      return { title: `Bulk session ${n + 1}`, prompt: `Bulk session ${n + 1}`, repo: 'bulk', state: n % 3 ? 'done' : 'failed', createdAt: at(n), updatedAt: at(n) };
    });
    await control('POST', '/seed', { tasks });
  }
}

/** In the page: time from a click on the element to the frame painted after the change it makes. */
export async function click_to_paint(selector) {
  const el = document.querySelector(selector);
  const t0 = performance.now();
  el.click();
  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  return performance.now() - t0;
}

/** In the page: the fold toggle of the project with the most rows (drawn and held). */
export function biggest_group_toggle() {
  let best = null;
  for (const s of document.querySelectorAll('section.sb__group')) {
    let n = s.querySelectorAll('.sb-row').length;
    for (const held of s.querySelectorAll('[data-window-held] [data-window-rows]')) n += Number(held.dataset.windowRows);
    const toggle = s.querySelector('.sb__project-head .sb__fold-toggle');
    if (toggle && (!best || n > best.n)) best = { n, label: s.getAttribute('aria-label') };
  }
  return best ? `section.sb__group[aria-label="${best.label}"] .sb__project-head .sb__fold-toggle` : null;
}

/**
 * In the page: the list scrolled from its top to its end, 120 pixels a frame; at most 30 s of it
 * (a page that slow is cut short: its frames so far tell enough, and a driver's call has a deadline).
 */
export async function scroll_list() {
  const body = document.querySelector('.sb__body');
  body.scrollTop = 0;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const frames = [];
  let last = performance.now();
  const end = last + 30_000;
  for (let guard = 0; guard < 2000 && performance.now() < end; guard += 1) {
    if (body.scrollTop + body.clientHeight >= body.scrollHeight - 1) break;
    body.scrollTop += 120;
    const t = await new Promise((r) => requestAnimationFrame(r));
    frames.push(t - last);
    last = t;
  }
  return { frames: frames.length, max: Math.max(0, ...frames), over33: frames.filter((f) => f > 33).length, elements: document.querySelectorAll('nav *').length };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (v) => (v === null || v === undefined ? '-' : `${v.toFixed(0)} ms`);
const x = (a, b) => (a === null || b === null ? '-' : `${(a / b).toFixed(2)}x`);

export const round_line = (id, r) =>
  `${id}: boot ${ms(r.boot)}, draw ${ms(r.draw)}, unfold ${ms(r.unfold)}, scroll longest ${ms(r.scroll.max)}, ${r.scroll.over33} of ${r.scroll.frames} over 33 ms`;

/**
 * Medians, then the long world against the demo world of each build, and the builds' long worlds
 * against each other when there are two. `runs` maps `${build}/${world}` (demo, long) to rounds.
 */
export function report(runs, builds, names, rounds) {
  const fig = {};
  for (const [id, rs] of Object.entries(runs)) {
    const med = (f) => median(rs.map(f));
    const boots = rs.map((r) => r.boot).filter((b) => b !== null);
    fig[id] = { boot: boots.length ? median(boots) : null, draw: med((r) => r.draw), unfold: med((r) => r.unfold), max: med((r) => r.scroll.max), over33: med((r) => r.scroll.over33), frames: med((r) => r.scroll.frames), elements: med((r) => r.scroll.elements) };
    const f = fig[id];
    const [b, w] = id.split('/');
    console.log(`${names[b]}/${w}: boot to the first row ${ms(f.boot)}, draw ${ms(f.draw)}, unfold ${ms(f.unfold)}, scroll ${f.frames} frames, longest ${ms(f.max)}, ${f.over33} over 33 ms, ${f.elements} elements in the sidebar (medians of ${rounds})`);
  }
  for (const b of builds) {
    const l = fig[`${b}/long`];
    const d = fig[`${b}/demo`];
    console.log(`${names[b]}, 2,000 more sessions against the demo world: boot ${x(l.boot, d.boot)}, draw ${x(l.draw, d.draw)}, unfold ${x(l.unfold, d.unfold)}, longest scroll frame ${x(l.max, d.max)}`);
  }
  if (builds.length < 2) return;
  const [then, now] = builds;
  const a = fig[`${now}/long`];
  const t = fig[`${then}/long`];
  console.log(`with 2,000 more sessions, ${names[now]} against ${names[then]}: boot ${x(a.boot, t.boot)}, draw ${x(a.draw, t.draw)}, unfold ${x(a.unfold, t.unfold)}, longest scroll frame ${x(a.max, t.max)}`);
}
