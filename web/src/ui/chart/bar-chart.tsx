import { memo, useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { format_metric, type Chart } from '../../model/usage';
import { bar_geometry, HEIGHT, tooltip_left, type BarMarks, type Geometry } from './bar-geometry';
import './bar-chart.css';

export interface BarChartProps {
  chart: Chart;
  title: string;
  actions?: ReactNode;
  onSelect?: (key: string) => void;
  selected?: string | null;
  emptyText: string;
  format?: (value: number) => string;
  budgetLabel?: string;
}

const swatch = (slot: number | null) => (slot === null ? 'var(--v-series-other)' : `var(--v-series${((slot - 1) % 6) + 1})`);

type Show = (value: number) => string;

/** One bar and its hover slot; a hover redraws only the bars it enters and leaves. */
const Bar = memo(function Bar({ b, index, chart, plot, selected, hovered, onHover, onSelect }: {
  b: BarMarks;
  index: number;
  chart: Chart;
  plot: Geometry['plot'];
  selected: boolean;
  hovered: boolean;
  onHover: (index: number) => void;
  onSelect: ((key: string) => void) | undefined;
}) {
  return (
    <g className={`bar-chart__bar${selected ? ' is-selected' : ''}${hovered ? ' is-hovered' : ''}`}>
      <rect className="bar-chart__slot" x={b.slotX} y={plot.y} width={b.slotWidth} height={plot.height} onMouseEnter={() => onHover(index)}
        onClick={onSelect ? () => onSelect(b.key) : undefined} />
      {b.segments.map((s) => (
        <path key={s.series} fill={swatch(chart.series[s.series]?.slot ?? null)} pointerEvents="none"
          d={rounded_top(s.x, s.y, s.width, s.height, s.radius)} />
      ))}
    </g>
  );
});

/** Keys that move the focus among a chart's picks: to the index given, from `at` of `count`. */
export function pick_step(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
      return Math.min(at + 1, count - 1);
    case 'ArrowLeft':
    case 'ArrowUp':
      return Math.max(at - 1, 0);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

/**
 * The buttons that pick a bar by keyboard, and the table: drawn again only when the chart changes.
 * One Tab stop (the selected bar, else the first), the arrows, Home and End move along the bars
 * and show the focused one's tooltip, as the calendar's days do: a month of days was 31 stops.
 */
const Picks = memo(function Picks({ chart, title, show, selected, onSelect, onFocusBar }: {
  chart: Chart;
  title: string;
  show: Show;
  selected: string | null | undefined;
  onSelect: (key: string) => void;
  onFocusBar: (index: number | null) => void;
}) {
  const [focused, setFocused] = useState<string | null>(null);
  const keys = chart.bars.map((b) => b.key);
  const stop = keys.includes(focused ?? '') ? focused : keys.includes(selected ?? '') ? selected : (keys[0] ?? null);
  const group = useRef<HTMLDivElement>(null);
  const move = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = pick_step(event.key, Math.max(keys.indexOf(stop ?? ''), 0), keys.length);
    if (next === null) return;
    event.preventDefault();
    group.current?.querySelectorAll<HTMLElement>('.bar-chart__pick')[next]?.focus();
  };
  return (
    <div
      ref={group}
      className="bar-chart__picks"
      role="group"
      aria-label={`${title}: pick a bar`}
      onKeyDown={move}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) onFocusBar(null);
      }}
    >
      {chart.bars.map((b, i) => (
        <button
          key={b.key}
          type="button"
          className="bar-chart__pick"
          aria-pressed={selected === b.key}
          tabIndex={b.key === stop ? 0 : -1}
          onFocus={() => {
            setFocused(b.key);
            onFocusBar(i);
          }}
          onClick={() => onSelect(b.key)}
        >
          {`${b.longLabel}: ${show(b.total)}`}
        </button>
      ))}
    </div>
  );
});

const Table = memo(function Table({ chart, show }: { chart: Chart; show: Show }) {
  return (
    <details className="bar-chart__table">
      <summary>Show as table</summary>
      <table>
        <thead>
          <tr>
            <th scope="col">When</th>
            {chart.series.map((s) => (
              <th key={s.key} scope="col">{`${s.label}${s.estimate ? ' (estimate)' : ''}`}</th>
            ))}
            <th scope="col">Total</th>
          </tr>
        </thead>
        <tbody>
          {chart.bars.map((b) => (
            <tr key={b.key}>
              <th scope="row">{b.longLabel}</th>
              {chart.series.map((s, i) => (
                <td key={s.key}>{show(b.values[i] ?? 0)}</td>
              ))}
              <td>{show(b.total)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </details>
  );
});

/** Stacked bars over a period, drawn as our own SVG so every pixel follows the chart's rules. */
export function BarChart({ chart, title, actions, onSelect, selected, emptyText, format, budgetLabel = 'Budget' }: BarChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  const [hover, setHover] = useState<number | null>(null);
  const metric = chart.metric;
  const show = useMemo(() => format ?? ((v: number) => format_metric(metric, v)), [format, metric]);

  useEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const seen = new ResizeObserver(([entry]) => entry && setWidth(Math.round(entry.contentRect.width)));
    seen.observe(el);
    return () => seen.disconnect();
  }, []);

  const g = useMemo(() => bar_geometry(chart, width), [chart, width]);
  // A chart drawn anew with fewer bars may leave the hovered or focused index past its end.
  const hoveredBar = hover === null ? undefined : chart.bars[hover];
  const hoveredMarks = hover === null ? undefined : g.bars[hover];
  const hovered = hoveredBar && hoveredMarks ? { bar: hoveredBar, marks: hoveredMarks } : null;
  return (
    <figure className="bar-chart">
      <figcaption className="bar-chart__head">
        <span className="bar-chart__title">{title}</span>
        {actions}
      </figcaption>
      <div className="bar-chart__box" ref={box} onMouseLeave={() => setHover(null)}>
        <svg width={g.width} height={HEIGHT} role="img" aria-label={chart.summary}>
          {chart.bars.length > 0 && g.grid.map((t) => (
            <g key={t.value} className="bar-chart__grid">
              <line x1={g.plot.x} x2={g.plot.x + g.plot.width} y1={t.y} y2={t.y} />
              <text x={t.labelX} y={t.y} textAnchor="end" dominantBaseline="middle">
                {show(t.value)}
              </text>
            </g>
          ))}
          {chart.bars.length > 0 && <line className="bar-chart__axis" x1={g.plot.x} x2={g.plot.x + g.plot.width} y1={g.plot.y + g.plot.height} y2={g.plot.y + g.plot.height} />}
          {g.bars.map((b, i) => (
            <Bar key={b.key} b={b} index={i} chart={chart} plot={g.plot} selected={selected === b.key} hovered={hover === i} onHover={setHover} onSelect={onSelect} />
          ))}
          {g.labels.map((l) => (
            <text key={l.key} className="bar-chart__label" x={l.x} y={l.y} textAnchor="middle">
              {l.text}
            </text>
          ))}
          {g.budget && chart.budget !== null && chart.bars.length > 0 && (
            <g className="bar-chart__budget">
              <line x1={g.plot.x} x2={g.plot.x + g.plot.width} y1={g.budget.y} y2={g.budget.y} />
              <text x={g.budget.labelX} y={g.budget.labelY} textAnchor="end">{`${budgetLabel} ${show(chart.budget)}`}</text>
            </g>
          )}
          {g.empty && (
            <text className="bar-chart__empty" x={g.plot.x + g.plot.width / 2} y={g.plot.y + g.plot.height / 2} textAnchor="middle">
              {emptyText}
            </text>
          )}
        </svg>
        {hovered && (
          <div className="bar-chart__tip" role="tooltip" style={{ left: tooltip_left(hovered.marks.slotX, hovered.marks.slotWidth, g.width) }}>
            <div className="bar-chart__tip-head">{`${hovered.bar.longLabel} · ${show(hovered.bar.total)}`}</div>
            {chart.series.map((s, i) =>
              (hovered.bar.values[i] ?? 0) > 0 ? (
                <div key={s.key} className="bar-chart__tip-row">
                  <span className="bar-chart__swatch" style={{ background: swatch(s.slot) }} />
                  <span className="bar-chart__tip-name">{s.label}</span>
                  <span>{`${s.estimate ? '≈ ' : ''}${show(hovered.bar.values[i]!)}`}</span>
                </div>
              ) : null,
            )}
          </div>
        )}
      </div>
      {onSelect && <Picks chart={chart} title={title} show={show} selected={selected} onSelect={onSelect} onFocusBar={setHover} />}
      <ul className="bar-chart__legend">
        {chart.series.map((s, i) => (
          <li key={s.key}>
            <span className="bar-chart__swatch" style={{ background: swatch(s.slot) }} />
            {`${s.label} ${s.estimate ? '≈ ' : ''}${show(chart.totals[i] ?? 0)}${s.estimate ? ' estimate' : ''}`}
          </li>
        ))}
      </ul>
      <Table chart={chart} show={show} />
    </figure>
  );
}

function rounded_top(x: number, y: number, w: number, h: number, r: number): string {
  if (r <= 0) return `M${x},${y}h${w}v${h}h${-w}z`;
  return `M${x},${y + h}v${-(h - r)}a${r},${r} 0 0 1 ${r},${-r}h${w - 2 * r}a${r},${r} 0 0 1 ${r},${r}v${h - r}z`;
}
