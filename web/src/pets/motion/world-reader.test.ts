import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Box } from './world';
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
  header: [100, 100, 900, 140],
  // Above the header, where a pet on it would stand.
  jump: [300, 80, 360, 98],
  para: [100, 60, 900, 98],
};
// The text lines of an element's text, by the element's id.
const LINES: Record<string, Box[]> = { para: [{ left: 620, top: 78, right: 880, bottom: 96 }] };

const box = (id: string) => {
  const [left, top, right, bottom] = BOXES[id] ?? [0, 0, 0, 0];
  return { left, top, right, bottom };
};

/** A page with fake observers: `show` reports perches in view, `resize` a size change. */
function page(html: string) {
  document.body.innerHTML = `<div id="layer"></div>${html}`;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const b = box(this.id);
    return { ...b, width: b.right - b.left, height: b.bottom - b.top, x: b.left, y: b.top, toJSON: () => ({}) } as DOMRect;
  });
  let report: (entries: { target: Element; isIntersecting: boolean }[]) => void = () => {};
  let sized: () => void = () => {};
  const viewed = new Set<Element>();
  const sizeWatched = new Set<Element>();
  const moved = vi.fn();
  const changed = vi.fn();
  const reader = new WorldReader(document.getElementById('layer')!, moved, changed, {
    watchView: (r) => {
      report = r;
      return { observe: (el) => viewed.add(el), unobserve: (el) => viewed.delete(el), disconnect: () => viewed.clear() };
    },
    watchSize: (r) => {
      sized = r;
      return { observe: (el) => sizeWatched.add(el), unobserve: (el) => sizeWatched.delete(el), disconnect: () => sizeWatched.clear() };
    },
    lines: (text) => LINES[text.parentElement?.id ?? ''] ?? [],
  });
  reader.start();
  const show = (...ids: string[]) => report(ids.map((id) => ({ target: document.getElementById(id)!, isIntersecting: true })));
  const hide = (...ids: string[]) => report(ids.map((id) => ({ target: document.getElementById(id)!, isIntersecting: false })));
  return { reader, show, hide, viewed, sizeWatched, moved, changed, resize: () => sized() };
}

const ids = (reader: WorldReader) => reader.measure(3).surfaces.map((s) => s.id);

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('reading the page into surfaces', () => {
  it('keeps named perches in view with their controls blocked, skips hidden, narrow and high ones, and ends with the floor', () => {
    const { reader, show } = page(`
      <section id="prompt" data-vantrel-perch="prompt"><button id="send">Send</button></section>
      <div aria-hidden="true"><div id="hidden" data-vantrel-perch="card:1"></div></div>
      <div id="narrow" data-vantrel-perch="status"></div>
      <div id="high" data-vantrel-perch="header"></div>
    `);
    expect(reader.ready).toBe(false);
    show('prompt', 'hidden', 'narrow', 'high');
    expect(reader.ready).toBe(true);
    const { surfaces, width } = reader.measure(3);
    expect(width).toBe(1000);
    expect(surfaces).toEqual([
      { id: 'prompt', left: 100, right: 600, top: 400, blocked: [[534, 596]] }, // the button, widened by the big pet's reach past the clearance
      { id: 'floor', left: 0, right: 1000, top: 699, floor: true },
    ]);
  });

  it('reads only the perches the observer has in view, and of the page only the boxes that meet a band a pet takes', () => {
    // A long list away from every band: none of its rows is measured, however many.
    BOXES.list = [0, 150, 1000, 300];
    const rows = Array.from({ length: 200 }, (_, i) => `<li>Row ${i} <button>Open</button></li>`).join('');
    const { reader, show, hide, sizeWatched } = page(`
      <ul id="list">${rows}</ul>
      <section id="prompt" data-vantrel-perch="prompt"></section>
      <div id="floor" data-vantrel-perch="floor"></div>
      <p id="para">Some text</p>
    `);
    try {
      expect(ids(reader)).toEqual(['floor']);
      show('prompt');
      const read = vi.mocked(Element.prototype.getBoundingClientRect);
      read.mockClear();
      expect(ids(reader)).toEqual(['prompt', 'floor']);
      const measured = read.mock.contexts.map((el) => el as Element);
      expect(measured.filter((el) => el.tagName === 'LI')).toEqual([]);
      expect(measured.length).toBeLessThan(20);
      expect([...sizeWatched].map((el) => el.id)).toEqual(['prompt']);
      show('floor');
      expect(reader.measure(3).surfaces.at(-1)).toMatchObject({ id: 'floor', top: 650, floor: true });
      hide('prompt', 'floor');
      expect(ids(reader)).toEqual(['floor']);
      expect(sizeWatched.size).toBe(0);
    } finally {
      delete BOXES.list;
    }
  });

  it('blocks the controls and text lines a pet on the perch would cover, outside the perch too', () => {
    const { reader, show } = page(`
      <p id="para">Some text <button id="jump">Jump</button></p>
      <header id="header" data-vantrel-perch="header"></header>
    `);
    show('header');
    const header = reader.measure(3).surfaces[0]!;
    expect(header.id).toBe('header');
    // The button above the perch, and the line of text (however long) beside it.
    expect(header.blocked).toEqual([
      [294, 366],
      [614, 886],
    ]);
  });

  it('blocks what is drawn in the band a pet takes wherever it stands in the page, and not what a scrolling box hides', () => {
    // The floor's Send sits in a far part of the page, up to the top of the band a pet on the
    // floor takes; a scroller's row is drawn above the prompt, and one it scrolled out of view
    // (but in the band's reach) is hidden.
    Object.assign(BOXES, { low: [540, 610, 590, 617], dock: [0, 600, 1000, 650], scroller: [100, 376, 600, 400], shown: [100, 378, 600, 398], gone: [100, 350, 600, 375] });
    LINES.shown = [{ left: 120, top: 382, right: 300, bottom: 396 }];
    LINES.gone = [{ left: 400, top: 360, right: 560, bottom: 374 }];
    const { reader, show } = page(`
      <div id="scroller" style="overflow: auto"><p id="gone">Scrolled away</p><p id="shown">Last line</p></div>
      <section id="prompt" data-vantrel-perch="prompt"></section>
      <div id="dock"><button id="low">Send</button></div>
      <div id="floor" data-vantrel-perch="floor"></div>`);
    BOXES.prompt = [100, 410, 600, 480];
    try {
      show('prompt', 'floor');
      const { surfaces } = reader.measure(3);
      expect(surfaces.at(-1)).toMatchObject({ id: 'floor', top: 650, blocked: [[534, 596]] });
      expect(surfaces[0]).toMatchObject({ id: 'prompt', blocked: [[114, 306]] });
    } finally {
      for (const k of ['low', 'dock', 'scroller', 'shown', 'gone']) delete BOXES[k];
      BOXES.prompt = [100, 400, 600, 480];
      delete LINES.shown;
      delete LINES.gone;
    }
  });

  it('follows perches as the page adds, renames and removes them, searching only what changed', async () => {
    const { reader, viewed, changed } = page('<main id="main"></main>');
    expect(reader.ready).toBe(true);
    const main = document.getElementById('main')!;
    main.innerHTML = '<div><section id="prompt" data-vantrel-perch="prompt"></section></div><p id="para"></p>';
    await Promise.resolve();
    expect([...viewed].map((el) => el.id)).toEqual(['prompt']);
    expect(changed).toHaveBeenCalled();
    const prompt = document.getElementById('prompt')!;
    prompt.removeAttribute('data-vantrel-perch');
    await Promise.resolve();
    expect(viewed.size).toBe(0);
    prompt.setAttribute('data-vantrel-perch', 'prompt');
    await Promise.resolve();
    expect(viewed.size).toBe(1);
    main.innerHTML = '';
    await Promise.resolve();
    expect(viewed.size).toBe(0);
    // Changes inside the pet layer are the pets' own.
    changed.mockClear();
    document.getElementById('layer')!.innerHTML = '<div data-vantrel-perch="x"></div>';
    await Promise.resolve();
    expect(changed).not.toHaveBeenCalled();
    expect(viewed.size).toBe(0);
  });

  it('keeps a perch its ranges while scrolling, moved with it, and reads them afresh when asked', () => {
    const { reader, show } = page(`
      <p id="para">Some text <button id="jump">Jump</button></p>
      <header id="header" data-vantrel-perch="header"></header>
    `);
    show('header');
    reader.measure(3);
    BOXES.header = [150, 100, 950, 140];
    delete LINES.para;
    try {
      expect(reader.measure(3, false).surfaces[0]!.blocked).toEqual([
        [344, 416],
        [664, 936],
      ]);
      expect(reader.measure(3).surfaces[0]!.blocked).toEqual([[294, 366]]);
    } finally {
      BOXES.header = [100, 100, 900, 140];
      LINES.para = [{ left: 620, top: 78, right: 880, bottom: 96 }];
    }
  });

  describe('reading again after a change', () => {
    const html = `
      <p id="para">Some text <button id="jump">Jump</button></p>
      <header id="header" data-vantrel-perch="header"></header>
      <section id="prompt" data-vantrel-perch="prompt"><button id="send">Send</button><textarea id="box"></textarea></section>
      <div id="note"></div>`;
    const blocked = (reader: WorldReader, fresh: boolean | 'changed', budget = Infinity) => {
      const m = reader.measure(3, fresh, budget);
      return { header: m.surfaces.find((x) => x.id === 'header')!.blocked, prompt: m.surfaces.find((x) => x.id === 'prompt')!.blocked, pending: m.pending ?? false };
    };
    const saved = { ...BOXES };
    afterEach(() => {
      for (const k of Object.keys(BOXES)) if (!(k in saved)) delete BOXES[k];
      Object.assign(BOXES, saved);
    });

    it('reads only the perches near what changed, and typing in a field is no change', async () => {
      const { reader, show, changed } = page(html);
      show('header', 'prompt');
      const first = blocked(reader, true);
      // the button above the header and the one in the prompt move, with nothing the page reports
      BOXES.jump = [400, 80, 460, 98];
      BOXES.send = [140, 396, 190, 420];
      expect(blocked(reader, 'changed')).toEqual({ ...first, pending: false });
      changed.mockClear();
      document.getElementById('box')!.textContent = 'typed';
      await Promise.resolve();
      expect(changed).not.toHaveBeenCalled();
      // a line drawn just above the prompt: the prompt is read again, the header far away is not
      BOXES.hint = [100, 380, 600, 399];
      document.getElementById('note')!.innerHTML = '<span id="hint">A hint</span>';
      await Promise.resolve();
      expect(changed).toHaveBeenCalled();
      const after = blocked(reader, 'changed');
      expect(after.header).toEqual(first.header);
      expect(after.prompt).not.toEqual(first.prompt);
      expect(blocked(reader, true).header).not.toEqual(first.header);
    });

    it('reads afresh what a frame has time for and owes the rest to the next measurement', () => {
      const { reader, show } = page(html);
      show('header', 'prompt');
      const first = blocked(reader, true);
      BOXES.jump = [400, 80, 460, 98];
      BOXES.send = [140, 396, 190, 420];
      expect(blocked(reader, true, 0)).toEqual({ ...first, pending: true });
      const next = blocked(reader, 'changed');
      expect(next.pending).toBe(false);
      expect(next.header).not.toEqual(first.header);
      expect(next.prompt).not.toEqual(first.prompt);
    });

    it('reads the perches near one that moved: what it holds moved along with it', () => {
      const { reader, show } = page(html);
      show('header', 'prompt');
      const first = blocked(reader, true);
      BOXES.jump = [400, 80, 460, 98];
      // the prompt box moves up to just above the header, with nothing the page reports
      BOXES.prompt = [100, 62, 600, 98];
      BOXES.send = [540, 62, 590, 80];
      expect(blocked(reader, 'changed').header).not.toEqual(first.header);
    });

    it('reads a perch never read at once, but while scrolling leaves it for when the scroll settles', () => {
      const { reader, show } = page(html);
      show('header', 'prompt');
      const scrolling = reader.measure(3, false, 0);
      expect(scrolling.surfaces.map((x) => x.id)).toEqual(['floor']);
      expect(scrolling.pending).toBe(true);
      expect(reader.measure(3, 'changed', 0).surfaces.map((x) => x.id)).toEqual(['header', 'prompt', 'floor']);
    });

    it('takes a removed node to have stood between its neighbours, not all over its parent', async () => {
      const { reader, show, changed } = page(`<div id="list"><div id="a"></div><div id="gone"></div><div id="b"></div></div>${html}`);
      // the list is as long as the page; what is removed from it lies between the header and the prompt box
      Object.assign(BOXES, { list: [0, 0, 1000, 700], a: [0, 200, 1000, 220], gone: [0, 220, 1000, 230], b: [0, 230, 1000, 250] });
      show('header', 'prompt');
      const first = blocked(reader, true);
      BOXES.jump = [400, 80, 460, 98];
      BOXES.send = [140, 396, 190, 420];
      document.getElementById('gone')!.remove();
      await Promise.resolve();
      expect(changed).toHaveBeenCalled();
      expect(blocked(reader, 'changed')).toEqual({ ...first, pending: false });
      // a node removed beside one near the prompt box: the prompt is read again
      BOXES.b = [0, 370, 1000, 399];
      document.getElementById('a')!.remove();
      await Promise.resolve();
      const after = blocked(reader, 'changed');
      expect(after.header).toEqual(first.header);
      expect(after.prompt).not.toEqual(first.prompt);
    });

    it('after a box scrolled, reads again the perches near it and leaves the others', () => {
      // a transcript between the header and the prompt box: its lines scrolled past the prompt
      const { reader, show } = page(`${html}<div id="log"></div>`);
      BOXES.log = [100, 150, 600, 399];
      show('header', 'prompt');
      const first = blocked(reader, true);
      BOXES.jump = [400, 80, 460, 98];
      BOXES.send = [140, 396, 190, 420];
      reader.scrolled(document.getElementById('log')!);
      const after = blocked(reader, 'changed');
      expect(after.header).toEqual(first.header);
      expect(after.prompt).not.toEqual(first.prompt);
    });

    it('reads a perch that moved, even with nothing changed near it', () => {
      const { reader, show } = page(html);
      show('header', 'prompt');
      const first = blocked(reader, true);
      BOXES.prompt = [100, 300, 600, 380];
      // while scrolling it keeps its ranges; once asked what changed, it is read where it is now
      expect(blocked(reader, false).prompt).toEqual(first.prompt);
      expect(blocked(reader, 'changed').prompt).not.toEqual(first.prompt);
    });
  });

  it('stops following when stopped, and waits for the observer again after a restart', () => {
    const { reader, show, viewed } = page('<section id="prompt" data-vantrel-perch="prompt"></section>');
    show('prompt');
    reader.stop();
    expect(viewed.size).toBe(0);
    expect(reader.ready).toBe(false);
    reader.start();
    expect(reader.ready).toBe(false);
    expect(viewed.size).toBe(1);
  });
});
