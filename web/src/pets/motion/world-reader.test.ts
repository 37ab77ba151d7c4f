import { afterEach, describe, expect, it, vi } from 'vitest';

import { WorldReader } from './world-reader';

// Boxes by element id; the layer covers a 1000 × 700 window.
const BOXES: Record<string, [number, number, number, number]> = {
  layer: [0, 0, 1000, 700],
  prompt: [100, 400, 600, 480],
  send: [540, 396, 590, 420],
  hidden: [100, 200, 600, 260],
  narrow: [700, 300, 716, 340],
  high: [100, 10, 600, 60],
  floor: [0, 650, 1000, 700],
  block: [650, 500, 950, 560],
};

function page(html: string) {
  document.body.innerHTML = `<div id="layer"></div>${html}`;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const [left, top, right, bottom] = BOXES[this.id] ?? [0, 0, 0, 0];
    return { left, top, right, bottom, width: right - left, height: bottom - top, x: left, y: top, toJSON: () => ({}) } as DOMRect;
  });
  return new WorldReader(document.getElementById('layer')!, () => 0);
}

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('reading the page into surfaces', () => {
  it('keeps named perches with their controls blocked, skips hidden, narrow and high ones, and ends with the floor', () => {
    const reader = page(`
      <section id="prompt" data-vantrel-perch="prompt"><button id="send">Send</button></section>
      <div aria-hidden="true"><div id="hidden" data-vantrel-perch="card:1"></div></div>
      <div id="narrow" data-vantrel-perch="status"></div>
      <div id="high" data-vantrel-perch="header"></div>
    `);
    const { surfaces, width } = reader.measure(3);
    expect(width).toBe(1000);
    expect(surfaces).toEqual([
      { id: 'prompt', left: 100, right: 600, top: 400, blocked: [[540, 590]] },
      { id: 'floor', left: 0, right: 1000, top: 699, floor: true },
    ]);
  });

  it('takes a named floor, and gives a generic block a stable id', () => {
    const reader = page(`<div id="floor" data-vantrel-perch="floor"></div><p id="block">Some text</p>`);
    const first = reader.measure(3).surfaces;
    reader.forget();
    const again = reader.measure(3).surfaces;
    expect(first.map((s) => s.id)).toEqual(['auto:0', 'floor']);
    expect(again).toEqual(first);
    expect(first.at(-1)).toMatchObject({ top: 650, floor: true });
  });

  it('remembers the elements for a moment between measurements', () => {
    let now = 0;
    document.body.innerHTML = '<div id="layer"></div>';
    const reader = new WorldReader(document.getElementById('layer')!, () => now);
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      const [left, top, right, bottom] = BOXES[this.id] ?? [0, 0, 0, 0];
      return { left, top, right, bottom, width: right - left, height: bottom - top, x: left, y: top, toJSON: () => ({}) } as DOMRect;
    });
    reader.measure(3);
    document.body.insertAdjacentHTML('beforeend', '<section id="prompt" data-vantrel-perch="prompt"></section>');
    now = 200;
    expect(reader.measure(3).surfaces.map((s) => s.id)).toEqual(['floor']);
    now = 260;
    expect(reader.measure(3).surfaces.map((s) => s.id)).toEqual(['prompt', 'floor']);
  });
});
