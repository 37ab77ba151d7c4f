import { describe, expect, it } from 'vitest';
import { design_preview_document, design_preview_policy, parse_design_message, picker_script, selectorFor } from './design-preview';

describe('preview policy', () => {
  it.each([
    [
      false,
      "default-src 'none'; img-src data: blob:; media-src data: blob:; font-src data:; style-src 'unsafe-inline'; " +
        "script-src 'unsafe-inline'; connect-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'",
    ],
    [
      true,
      "default-src 'none'; img-src data: blob: https:; media-src data: blob: https:; font-src data: https:; " +
        "style-src 'unsafe-inline' https:; script-src 'unsafe-inline'; connect-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'",
    ],
  ])('network %s', (network, policy) => {
    expect(design_preview_policy(network)).toBe(policy);
  });

  it('never lets a page fetch, frame or submit, with or without the web', () => {
    for (const network of [false, true]) {
      const p = design_preview_policy(network);
      expect(p).toContain("connect-src 'none'");
      expect(p).toContain("form-action 'none'");
      expect(p).not.toMatch(/script-src[^;]*https/);
    }
  });

  it('puts the policy and base before the picker and the page', () => {
    const doc = design_preview_document('<p>page</p>', { network: false, picker: true });
    const parsed = new DOMParser().parseFromString(doc, 'text/html');
    const meta = parsed.querySelector('meta[http-equiv="Content-Security-Policy"]');
    expect(meta?.getAttribute('content')).toBe(design_preview_policy(false));
    expect(parsed.querySelector('base')?.getAttribute('target')).toBe('_blank');
    expect(doc.indexOf('<script>')).toBeGreaterThan(doc.indexOf('<base'));
    expect(doc.endsWith('<p>page</p>')).toBe(true);
    expect(design_preview_document('<p>page</p>', { network: false, picker: false })).not.toContain('<script>');
  });

  it('serialises a picker that parses and never closes its script early', () => {
    const script = picker_script();
    expect(() => new Function(script)).not.toThrow();
    expect(script).not.toContain('</');
  });
});

describe('selectorFor', () => {
  const fixture = () => {
    document.body.innerHTML = `
      <main id="page">
        <section class="hero vantrel-hover big extra">
          <h1>Title</h1>
          <p class="lead">one</p><p class="lead">two</p>
          <div><div><div><div><div><div><span class="deep">x</span></div></div></div></div></div></div>
        </section>
        <a id="buy now">Buy</a>
      </main>
      <footer><ul><li>a</li><li class="x:y">b</li></ul></footer>`;
    return (q: string) => document.querySelector(q)!;
  };

  it.each([
    ['h1', '#page > section.hero.big > h1'],
    ['p.lead:last-of-type', '#page > section.hero.big > p.lead:nth-of-type(2)'],
    ['[id="buy now"]', '#buy\\ now'],
    ['li.x\\:y', 'footer > ul > li.x\\:y:nth-of-type(2)'],
    ['.deep', 'div > div > div > div > div > span.deep'],
  ])('%s → %s', (query, expected) => {
    const find = fixture();
    const el = find(query);
    const selector = selectorFor(el);
    expect(selector).toBe(expected);
    if (!expected.startsWith('div >')) expect(document.querySelector(selector)).toBe(el);
  });

  it('falls back to a backslash escape without the browser one', () => {
    const find = fixture();
    const saved = globalThis.CSS;
    try {
      // @ts-expect-error removing the browser's escape
      globalThis.CSS = undefined;
      expect(selectorFor(find('[id="buy now"]'))).toBe('#buy\\ now');
      expect(selectorFor(find('li.x\\:y'))).toBe('footer > ul > li.x\\:y:nth-of-type(2)');
    } finally {
      globalThis.CSS = saved;
    }
  });
});

describe('parse_design_message', () => {
  const rect = { x: 1, y: 2, width: 3, height: 4 };
  const picked = (extra: object) => ({ type: 'vantrel-design', kind: 'picked', selector: 'h1', tag: 'h1', text: 'Hi', rect, ...extra });

  it.each<[string, unknown]>([
    ['not an object', 'vantrel-design'],
    ['null', null],
    ['another type', { ...picked({}), type: 'other' }],
    ['an unknown kind', { type: 'vantrel-design', kind: 'navigate', url: 'https://x' }],
    ['picked without a selector', picked({ selector: 7 })],
    ['picked without a rectangle', picked({ rect: undefined })],
    ['picked with a side missing', picked({ rect: { x: 1, y: 2, width: 3 } })],
    ['picked with NaN', picked({ rect: { ...rect, x: Number.NaN } })],
    ['picked with Infinity', picked({ rect: { ...rect, height: Infinity } })],
    ['picked with text numbers', picked({ rect: { x: '1', y: 2, width: 3, height: 4 } })],
    ['pins that are not a list', { type: 'vantrel-design', kind: 'pins', pins: {} }],
  ])('drops %s', (_name, data) => {
    expect(parse_design_message(data)).toBeNull();
  });

  it('cuts long texts and clamps huge or negative rectangles', () => {
    expect(
      parse_design_message(picked({ selector: 's'.repeat(1500), tag: 't'.repeat(50), text: 'x'.repeat(400), rect: { x: -5, y: 1e9, width: 1e9, height: -1 } })),
    ).toEqual({ kind: 'picked', selector: 's'.repeat(1000), tag: 't'.repeat(40), text: 'x'.repeat(300), rect: { x: 0, y: 100_000, width: 20_000, height: 0 } });
    expect(parse_design_message(picked({ tag: null, text: 5 }))).toMatchObject({ tag: 'element', text: null });
  });

  it('keeps at most 200 pins, skips ones without an id and drops bad rectangles', () => {
    const pins = [{ id: 7, rect }, { id: 'bad', rect: { x: 'no' } }, ...Array.from({ length: 201 }, (_, i) => ({ id: `p${i}`, rect }))];
    const m = parse_design_message({ type: 'vantrel-design', kind: 'pins', pins, height: 'tall', scrollY: 40 });
    expect(m?.kind).toBe('pins');
    if (m?.kind !== 'pins') return;
    expect(m.pins).toHaveLength(200);
    expect(m.pins[0]).toEqual({ id: 'bad', rect: null });
    expect(m.pins[1]).toEqual({ id: 'p0', rect });
    expect(m.pins.at(-1)?.id).toBe('p198');
    expect([m.height, m.scrollY]).toEqual([0, 40]);
  });
});
