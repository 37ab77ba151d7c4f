// Where every mark of the bar chart goes, as plain numbers, so the drawing is
// a thin map from these to SVG and the pixel rules are tested without a DOM.

export interface BarData {
  key: string;
  label: string;
  values: readonly number[];
  total: number;
}

export interface ChartData {
  bars: readonly BarData[];
  max: number;
  ticks: readonly number[];
  budget: number | null;
  total: number;
}

export const HEIGHT = 220;
export const MARGIN = { top: 14, right: 8, bottom: 24, left: 56 } as const;
export const PLOT_HEIGHT = HEIGHT - MARGIN.top - MARGIN.bottom;
export const FIRST_WIDTH = 560;
const GAP = 2;
const LABEL_Y = 214;
const MAX_LABELS = 8;

export interface Segment {
  series: number;
  x: number;
  y: number;
  width: number;
  height: number;
  /** Top-corner radius; only the top segment is rounded. */
  radius: number;
}

export interface BarMarks {
  key: string;
  slotX: number;
  slotWidth: number;
  segments: Segment[];
}

export interface Geometry {
  width: number;
  plot: { x: number; y: number; width: number; height: number };
  bars: BarMarks[];
  grid: { y: number; value: number; labelX: number }[];
  labels: { key: string; x: number; y: number; text: string }[];
  budget: { y: number; labelX: number; labelY: number } | null;
  empty: boolean;
}

export function bar_geometry(chart: ChartData, measuredWidth: number | null): Geometry {
  const width = Math.round(measuredWidth ?? FIRST_WIDTH);
  const plot = { x: MARGIN.left, y: MARGIN.top, width: Math.max(0, width - MARGIN.left - MARGIN.right), height: PLOT_HEIGHT };
  const n = chart.bars.length;
  const slot = n > 0 ? plot.width / n : 0;
  const barWidth = Math.min(28, Math.max(2, slot * 0.64));
  const max = chart.max > 0 ? chart.max : 1;
  const scale = (v: number) => (v / max) * plot.height;
  const bottom = plot.y + plot.height;

  const bars = chart.bars.map((bar, i): BarMarks => {
    const slotX = plot.x + i * slot;
    const x = slotX + (slot - barWidth) / 2;
    const segments: Segment[] = [];
    let base = bottom;
    let drawn = 0;
    bar.values.forEach((value, series) => {
      if (!(value > 0)) return;
      const full = scale(value);
      const height = drawn > 0 ? full - GAP : full;
      // the gap is taken from this segment, so the stack's top stays at its value
      const top = base - full;
      drawn += 1;
      base = top;
      if (height <= 0) return;
      segments.push({ series, x, y: top, width: barWidth, height, radius: 0 });
    });
    const last = segments.at(-1);
    if (last) last.radius = Math.min(4, barWidth / 2, last.height);
    return { key: bar.key, slotX, slotWidth: slot, segments };
  });

  const every = Math.max(1, Math.ceil(n / MAX_LABELS));
  const labels = chart.bars.flatMap((bar, i) =>
    (n - 1 - i) % every === 0 ? [{ key: bar.key, x: plot.x + i * slot + slot / 2, y: LABEL_Y, text: bar.label }] : [],
  );

  return {
    width,
    plot,
    bars,
    grid: chart.ticks.map((value) => ({ value, y: bottom - scale(value), labelX: plot.x - 8 })),
    labels,
    budget: chart.budget === null ? null : { y: bottom - scale(chart.budget), labelX: plot.x + plot.width, labelY: bottom - scale(chart.budget) - 4 },
    empty: chart.total === 0,
  };
}

/** The tooltip's left edge: centred on the slot, kept inside the chart. */
export function tooltip_left(slotX: number, slotWidth: number, chartWidth: number, tooltipWidth = 180): number {
  const centred = slotX + slotWidth / 2 - tooltipWidth / 2;
  return Math.max(0, Math.min(chartWidth - tooltipWidth, centred));
}
