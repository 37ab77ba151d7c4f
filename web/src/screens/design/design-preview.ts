// The preview document a design is shown in, the picker injected into it and the messages it sends back.

export function design_preview_policy(network: boolean): string {
  const web = network ? ' https:' : '';
  return [
    "default-src 'none'",
    `img-src data: blob:${web}`,
    `media-src data: blob:${web}`,
    `font-src data:${web}`,
    `style-src 'unsafe-inline'${web}`,
    "script-src 'unsafe-inline'",
    "connect-src 'none'",
    "frame-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

export function design_preview_document(html: string, { network, picker }: { network: boolean; picker: boolean }): string {
  const policy = design_preview_policy(network).replace(/"/g, '&quot;');
  return (
    `<!doctype html><meta http-equiv="Content-Security-Policy" content="${policy}"><base target="_blank">` +
    (picker ? `<script>${picker_script()}</script>` : '') +
    html
  );
}

/**
 * A CSS selector that finds the element again. Runs inside the preview (serialised into the picker), so it
 * refers to nothing outside itself.
 */
export function selectorFor(el: Element): string {
  const esc = (s: string): string =>
    typeof CSS !== 'undefined' && typeof CSS.escape === 'function' ? CSS.escape(s) : s.replace(/[^a-zA-Z0-9_-]/g, (c) => `\\${c}`);
  if (el.id) return `#${esc(el.id)}`;
  const steps: string[] = [];
  let node: Element | null = el;
  for (let depth = 0; node && depth < 6; depth += 1) {
    const tag = node.tagName.toLowerCase();
    if (tag === 'html' || tag === 'body') break;
    if (node !== el && node.id) {
      steps.unshift(`#${esc(node.id)}`);
      break;
    }
    let step = tag;
    const classes = Array.from(node.classList).filter((c) => !c.startsWith('vantrel-')).slice(0, 2);
    for (const c of classes) step += `.${esc(c)}`;
    const parent: Element | null = node.parentElement;
    if (parent) {
      const same = Array.from(parent.children).filter((c) => c.tagName === node!.tagName);
      if (same.length > 1) step += `:nth-of-type(${same.indexOf(node) + 1})`;
    }
    steps.unshift(step);
    node = parent;
  }
  return steps.length === 0 ? el.tagName.toLowerCase() : steps.join(' > ');
}

const PICKER_BODY = String.raw`
  var picking = false, pins = [], hovered = null;
  var post = function (m) { m.type = 'vantrel-design'; parent.postMessage(m, '*'); };
  var box = function (el) {
    var r = el.getBoundingClientRect();
    return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
  };
  var unmark = function () { if (hovered) hovered.classList.remove('vantrel-hover'); hovered = null; };
  var report = function () {
    var out = pins.map(function (p) {
      var el = null;
      if (p.selector) { try { el = document.querySelector(p.selector); } catch (e) { el = null; } }
      return { id: p.id, rect: el ? box(el) : (p.rect || null) };
    });
    var root = document.documentElement;
    post({ kind: 'pins', pins: out, height: root ? root.scrollHeight : 0, scrollY: window.scrollY });
  };
  window.addEventListener('message', function (e) {
    if (e.source !== parent || !e.data || e.data.type !== 'vantrel-design') return;
    if (e.data.kind === 'pick') { picking = !!e.data.on; if (!picking) unmark(); }
    else if (e.data.kind === 'pins' && Array.isArray(e.data.pins)) { pins = e.data.pins; report(); }
  });
  document.addEventListener('mouseover', function (e) {
    if (!picking || !(e.target instanceof Element)) return;
    unmark(); hovered = e.target; hovered.classList.add('vantrel-hover');
  }, true);
  document.addEventListener('click', function (e) {
    if (!picking || !(e.target instanceof Element)) return;
    e.preventDefault(); e.stopPropagation();
    var el = e.target;
    var text = (el.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 200);
    post({ kind: 'picked', selector: selectorFor(el), tag: el.tagName.toLowerCase(), text: text || null, rect: box(el) });
  }, true);
  window.addEventListener('load', function () {
    var style = document.createElement('style');
    style.textContent = '.vantrel-hover{outline:2px solid #7c3aed !important;outline-offset:2px !important;cursor:crosshair !important}';
    (document.head || document.documentElement).appendChild(style);
    if (typeof ResizeObserver === 'function') new ResizeObserver(report).observe(document.documentElement);
    report();
  });
  window.addEventListener('resize', report);
  window.addEventListener('scroll', report, { passive: true });
`;

/** The picker run inside the preview: hover mark, picking by click and pin positions reported to the page. */
export function picker_script(): string {
  // "<\/" keeps an inlined script from ending early
  return `(function () {\nvar selectorFor = (${String(selectorFor)});\n${PICKER_BODY}})();`.replace(/<\//g, '<\\/');
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type DesignMessage =
  | { kind: 'picked'; selector: string; tag: string; text: string | null; rect: Rect }
  | { kind: 'pins'; pins: { id: string; rect: Rect | null }[]; height: number; scrollY: number };

const MAX_PINS = 200;
const clamp = (n: number, hi: number) => Math.min(hi, Math.max(0, n));
const is_record = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function read_rect(v: unknown): Rect | null {
  if (!is_record(v) || !finite(v.x) || !finite(v.y) || !finite(v.width) || !finite(v.height)) return null;
  return { x: clamp(v.x, 20_000), y: clamp(v.y, 100_000), width: clamp(v.width, 20_000), height: clamp(v.height, 100_000) };
}

/** A message from the preview, checked; null for anything that is not one. */
export function parse_design_message(data: unknown): DesignMessage | null {
  if (!is_record(data) || data.type !== 'vantrel-design') return null;
  if (data.kind === 'picked') {
    const rect = read_rect(data.rect);
    if (typeof data.selector !== 'string' || rect === null) return null;
    return {
      kind: 'picked',
      selector: data.selector.slice(0, 1000),
      tag: typeof data.tag === 'string' ? data.tag.slice(0, 40) : 'element',
      text: typeof data.text === 'string' ? data.text.slice(0, 300) : null,
      rect,
    };
  }
  if (data.kind === 'pins') {
    if (!Array.isArray(data.pins)) return null;
    const pins: { id: string; rect: Rect | null }[] = [];
    for (const p of data.pins) {
      if (pins.length === MAX_PINS) break;
      if (is_record(p) && typeof p.id === 'string') pins.push({ id: p.id, rect: read_rect(p.rect) });
    }
    return {
      kind: 'pins',
      pins,
      height: finite(data.height) ? data.height : 0,
      scrollY: finite(data.scrollY) ? data.scrollY : 0,
    };
  }
  return null;
}
