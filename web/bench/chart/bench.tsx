// Timings of the usage bar chart with a year of days, read by bench/chart.mjs: the draw, from the
// render to the painted frame, and each hover frame as the pointer crosses the bars.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Chart } from '../../src/model/usage';
import { BarChart } from '../../src/ui/chart/bar-chart';

const DAYS = 365;
const SERIES = 5;

function year_chart(): Chart {
  const start = Date.UTC(2025, 0, 1);
  const series = Array.from({ length: SERIES }, (_, i) => ({ key: `s${i}`, label: `Model ${i}`, billing: 'api' as const, slot: i + 1, estimate: i === 4 }));
  const bars = Array.from({ length: DAYS }, (_, d) => {
    const day = new Date(start + d * 86_400_000).toISOString();
    const values = series.map((_, i) => ((d * 7 + i * 13) % 23) / 4);
    return { key: day, label: String(1 + (d % 28)), longLabel: `Day ${d + 1}`, start: day, values, total: values.reduce((a, b) => a + b, 0) };
  });
  const totals = series.map((_, i) => bars.reduce((a, b) => a + b.values[i]!, 0));
  const max = Math.max(...bars.map((b) => b.total));
  return { metric: 'money', series, bars, totals, total: totals.reduce((a, b) => a + b, 0), max, ticks: [0, 5, 10, 15, 20], budget: 12, summary: 'Cost per day over a year' };
}

const painted = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
const stats = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)] ?? 0, p95: s[Math.floor(0.95 * s.length)] ?? 0, max: s[s.length - 1] ?? 0 };
};

async function run() {
  const root = createRoot(document.getElementById('root')!);
  const chart = year_chart();
  const select = () => {};
  const t0 = performance.now();
  flushSync(() => root.render(<BarChart chart={chart} title="Cost per day" emptyText="Nothing spent" onSelect={select} selected={null} />));
  await painted();
  const draw = performance.now() - t0;
  // the chart learns its width from its observer, then draws again
  for (let i = 0; i < 10; i += 1) await painted();
  const slots = [...document.querySelectorAll<SVGRectElement>('.bar-chart__slot')];
  const hovers: number[] = [];
  let from: Element | null = null;
  for (let i = 0; i < slots.length; i += 3) {
    const to = slots[i]!;
    const t = performance.now();
    if (from) from.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: to }));
    to.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: from }));
    await painted();
    hovers.push(performance.now() - t);
    from = to;
  }
  const tip = document.querySelector('.bar-chart__tip') !== null;
  return { draw, hover: stats(hovers), hovers: hovers.length, tip, elements: document.getElementsByTagName('*').length };
}

(window as unknown as { __bench: Promise<unknown> }).__bench = run();
