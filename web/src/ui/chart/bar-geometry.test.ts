import { describe, expect, it } from 'vitest';
import { bar_geometry, tooltip_left, type ChartData } from './bar-geometry';

const chart = (bars: number[][], over: Partial<ChartData> = {}): ChartData => ({
  bars: bars.map((values, i) => ({ key: `b${i + 1}`, label: `${i + 1}`, values, total: values.reduce((n, v) => n + v, 0) })),
  max: 10,
  ticks: [0, 5, 10],
  budget: null,
  total: bars.flat().reduce((n, v) => n + v, 0),
  ...over,
});

describe('bar_geometry', () => {
  it('labels every k-th bar counted back from the last', () => {
    const g = bar_geometry(chart(Array.from({ length: 20 }, () => [1])), 600);
    expect(g.labels.map((l) => l.text)).toEqual(['2', '5', '8', '11', '14', '17', '20']);
    expect(bar_geometry(chart([[1], [1], [1]]), 600).labels).toHaveLength(3);
  });

  it('sizes bars by their slot within 2 and 28 pixels, centred', () => {
    const few = bar_geometry(chart([[5], [5]]), 560);
    expect(few.plot.width).toBe(496);
    expect(few.bars[0]!.segments[0]).toMatchObject({ width: 28, x: 56 + (248 - 28) / 2 });
    const many = bar_geometry(chart(Array.from({ length: 400 }, () => [1])), 560);
    expect(many.bars[0]!.segments[0]!.width).toBe(2);
    expect(bar_geometry(chart([[1]]), null).width).toBe(560);
  });

  it('stacks segments from the bottom with a 2 px gap and rounds only the top', () => {
    const g = bar_geometry(chart([[5, 0, 2.5, 0.05]]), 560);
    const [first, second, third] = g.bars[0]!.segments;
    expect(first).toMatchObject({ series: 0, y: 14 + 91, height: 91, radius: 0 });
    expect(second).toMatchObject({ series: 2, y: 14 + 91 - 45.5, height: 45.5 - 2, radius: 4 });
    // 0.05 of 10 is 0.91 px: less than the gap, so skipped
    expect(third).toBeUndefined();
  });

  it('caps the corner radius by half the width and the height', () => {
    const g = bar_geometry(chart([[0.2]]), 560);
    expect(g.bars[0]!.segments[0]!.radius).toBeCloseTo(3.64);
  });

  it('places grid lines, the budget line and the empty state', () => {
    const g = bar_geometry(chart([[0]], { total: 0, budget: 7 }), 560);
    expect(g.grid.map((t) => t.y)).toEqual([196, 105, 14]);
    expect(g.grid[0]!.labelX).toBe(48);
    expect(g.budget!.y).toBeCloseTo(196 - 127.4);
    expect(g.budget!.labelY).toBeCloseTo(g.budget!.y - 4);
    expect(g.empty).toBe(true);
  });
});

describe('tooltip_left', () => {
  it.each([
    [0, 20, 560, 0],
    [280, 20, 560, 200],
    [540, 20, 560, 380],
  ])('slot at %d', (x, w, width, left) => expect(tooltip_left(x, w, width)).toBe(left));
});
