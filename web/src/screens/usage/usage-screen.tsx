import { useMemo, useRef, useState, type KeyboardEvent } from 'react';

import type { UsageSeries } from '../../api/records/usage';
import { day_in_zone, system_time_zone } from '../../model/calendar-day';
import { duration, money } from '../../model/format';
import {
  BILLING_BADGES,
  calendar_day_name,
  change_tile_text,
  day_title,
  format_metric,
  GROUPINGS,
  is_current_period,
  METRICS,
  metric_value,
  month_calendar,
  move_period,
  period_label,
  PERIODS,
  usage_chart,
  type CalendarDay,
  type Grouping,
  type Metric,
  type Period,
} from '../../model/usage';
import { useKeyedQuery } from '../../store/keyed-query';
import { useStoreSelector } from '../../store/hooks';
import { Badge, Button, Card, SegmentedControl, Spinner, Stat } from '../../ui';
import { BarChart } from '../../ui/chart/bar-chart';
import './usage.css';
import { ErrorLine } from '../../ui/error-line';

const EMPTY: Readonly<Record<Metric, string>> = {
  money: 'No cost in this period',
  tokens: 'No tokens in this period',
  limit: 'No Claude usage-limit share reported in this period',
};
const METRIC_TITLES: Readonly<Record<Metric, string>> = { money: 'Money', tokens: 'Tokens', limit: 'Claude limit' };
const CODEX_NOTE =
  'Codex’s usage limits are not shown: the Codex CLI does not report them. When ChatGPT says a limit is reached, Vantrel pauses Codex steps and tries again later.';

export interface UsageScreenProps {
  taskId?: string | null;
  onOpenTask?: (taskId: string) => void;
  initialDate?: string;
  timeZone?: string;
}

const open_task = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};

export function UsageScreen({ onOpenTask = open_task, initialDate, timeZone }: UsageScreenProps) {
  const zone = timeZone ?? system_time_zone();
  const today = day_in_zone(Date.now(), zone);
  const [range, setRange] = useState<Period>('month');
  const [date, setDate] = useState(initialDate ?? today);
  const [metric, setMetric] = useState<Metric>('money');
  const [groupBy, setGroupBy] = useState<Grouping>('provider');
  const [day, setDay] = useState<string | null>(null);
  const version = useStoreSelector((s) => s.spendVersion);
  const codex = useStoreSelector((s) => s.presets?.cloud?.connected.includes('codex') ?? false);

  const series = useKeyedQuery(`usage-series:${range}:${date}:${groupBy}:${zone}:${version}`, async (s) =>
    s.api.getUsageSeries({ range, date, groupBy, tz: zone, topTasks: 0 }),
  );
  const month = `${date.slice(0, 7)}-01`;
  const monthly = useKeyedQuery(range === 'month' ? null : `usage-month:${month}:${groupBy}:${zone}:${version}`, async (s) =>
    s.api.getUsageSeries({ range: 'month', date: month, groupBy, tz: zone, topTasks: 0 }),
  );
  const data = series.data;
  const monthData = range === 'month' ? data : monthly.data;
  const chart = useMemo(() => (data ? usage_chart(data, metric, zone) : null), [data, metric, zone]);
  const calendar = useMemo(() => (monthData ? month_calendar(monthData, metric, today, zone) : null), [monthData, metric, today, zone]);
  const current = is_current_period(range, date, today);
  const move = (step: number) => {
    setDate((d) => move_period(range, d, step));
    setDay(null);
  };

  return (
    <div className="usage-screen">
      <header className="usage-head" data-vantrel-perch="header">
        <h2 className="usage-title">Usage</h2>
        <div className="usage-period">
          <SegmentedControl label="Range" options={PERIODS} value={range} onChange={(r) => (setRange(r), setDay(null))} />
          <Button size="sm" variant="ghost" aria-label="Previous period" onClick={() => move(-1)}>‹</Button>
          <span className="usage-period__label" aria-live="polite">{data ? period_label(range, date) : '…'}</span>
          <Button size="sm" variant="ghost" aria-label="Next period" disabled={current} onClick={() => move(1)}>›</Button>
          {!current && (
            <Button size="sm" onClick={() => (setDate(today), setDay(null))}>
              Today
            </Button>
          )}
          {series.loading && data && <Spinner label="Updating usage" />}
        </div>
      </header>
      {codex && <p className="usage-muted">{CODEX_NOTE}</p>}
      <div className="usage-controls">
        <SegmentedControl label="Show" options={METRICS} value={metric} onChange={setMetric} />
        <SegmentedControl label="Group by" options={GROUPINGS} value={groupBy} onChange={setGroupBy} />
        <span className="usage-muted">Days start at midnight, {zone}</span>
      </div>
      {!data && series.error && <ErrorLine error={`Could not load usage: ${series.error}`} className="usage-error" />}
      {!data && !series.error && <p className="usage-muted">Loading usage</p>}
      {data && chart && (
        <>
          <Tiles series={data} range={range} />
          <div className="usage-main">
            <Card className="usage-chart">
              <BarChart
                chart={chart}
                title={`${METRIC_TITLES[metric]} per ${data.bucket}`}
                emptyText={EMPTY[metric]}
                actions={metric === 'money' && chart.series.some((s) => s.estimate) ? <span className="usage-muted">≈ includes subscription estimates</span> : undefined}
                {...(data.bucket === 'day' ? { onSelect: (key: string) => setDay(day_in_zone(new Date(key), zone)), selected: day ? chart.bars.find((b) => day_in_zone(new Date(b.start), zone) === day)?.key ?? null : null } : {})}
              />
            </Card>
            {calendar && monthData && (
              <Calendar weeks={calendar} month={month} budget={metric === 'money' ? monthData.budgets.dayUsd : null} selected={day} onPick={setDay} />
            )}
          </div>
          {day && <DayDetail day={day} groupBy={groupBy} zone={zone} version={version} metric={metric} onClose={() => setDay(null)} onOpenTask={onOpenTask} />}
          <Groups series={data} groupBy={groupBy} />
        </>
      )}
    </div>
  );
}

function Tiles({ series, range }: { series: UsageSeries; range: Period }) {
  const t = series.total;
  const p = series.previous.total;
  const change = (m: Metric) => change_tile_text(metric_value(m, t), metric_value(m, p), range, (v) => format_metric(m, v));
  return (
    <div className="usage-tiles">
      <Stat
        label="Cost"
        value={money(t.costUsd + t.estimatedUsd)}
        detail={`${money(t.costUsd)} billed${t.estimatedUsd > 0 ? ` · ≈ ${money(t.estimatedUsd)} subscription (estimate)` : ''} · ${change('money')}`}
      />
      <Stat
        label="Tokens"
        value={format_metric('tokens', t.inputTokens + t.outputTokens)}
        detail={`${format_metric('tokens', t.inputTokens)} in · ${format_metric('tokens', t.outputTokens)} out · ${t.steps} steps · ${change('tokens')}`}
      />
      <Stat label="Claude limit share" value={format_metric('limit', t.limitShare)} detail={`Of Claude subscription usage windows, taken by Vantrel · ${change('limit')}`} />
      <Stat
        label="Local models"
        value={duration(t.localMs)}
        detail={`Model time at $0 · ${series.claudeAvoided.steps} Claude calls avoided, ≈ ${money(series.claudeAvoided.estimatedUsd)} saved`}
      />
    </div>
  );
}

const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
const MONTH = new Intl.DateTimeFormat('en-US', { month: 'long', year: 'numeric', timeZone: 'UTC' });

function Calendar({ weeks, month, budget, selected, onPick }: {
  weeks: CalendarDay[][];
  month: string;
  budget: number | null;
  selected: string | null;
  onPick: (day: string) => void;
}) {
  const busiest = weeks.flat().reduce<CalendarDay | null>((b, d) => (d.inMonth && d.value > 0 && (!b || d.value > b.value) ? d : b), null);
  const name = `Calendar, ${MONTH.format(Date.parse(`${month}T00:00:00Z`))}`;
  const days = weeks.flat().filter((d) => d.inMonth);
  const grid = useRef<HTMLDivElement>(null);
  const [focus, setFocus] = useState<string | null>(null);
  // One day is tabbable; the arrows move by a day or a week within the month.
  const tabbable =
    [focus, selected].find((d) => d && days.some((x) => x.day === d)) ?? days.filter((d) => !d.future).at(-1)?.day ?? days[0]?.day;
  const onKey = (e: KeyboardEvent, day: string) => {
    const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 }[e.key];
    if (step === undefined) return;
    e.preventDefault();
    const i = days.findIndex((d) => d.day === day);
    const next = days[Math.min(days.length - 1, Math.max(0, i + step))]!.day;
    setFocus(next);
    grid.current?.querySelector<HTMLButtonElement>(`[data-day="${next}"]`)?.focus();
  };
  return (
    <Card className="usage-calendar">
      <h3 className="usage-subhead">{name}</h3>
      <div role="grid" aria-label={name} className="usage-calendar__grid" ref={grid}>
        <div role="row" className="usage-calendar__row">
          {WEEKDAYS.map((w) => (
            <span role="columnheader" key={w} className="usage-calendar__weekday">{w}</span>
          ))}
        </div>
        {weeks.map((week) => (
          <div role="row" key={week[0]!.day} className="usage-calendar__row">
            {week.map((d) =>
              d.inMonth ? (
                <span role="gridcell" key={d.day}>
                  <button
                    type="button"
                    className={`usage-day usage-day--${d.level}${d.overBudget ? ' is-over' : ''}${d.future ? ' is-future' : ''}${selected === d.day ? ' is-selected' : ''}`}
                    aria-label={calendar_day_name(d, budget)}
                    aria-pressed={selected === d.day}
                    data-day={d.day}
                    tabIndex={d.day === tabbable ? 0 : -1}
                    onKeyDown={(e) => onKey(e, d.day)}
                    onFocus={() => setFocus(d.day)}
                    onClick={() => onPick(d.day)}
                  >
                    {Number(d.day.slice(8))}
                  </button>
                </span>
              ) : (
                <span role="gridcell" key={d.day} className="usage-day usage-day--outside" />
              ),
            )}
          </div>
        ))}
      </div>
      <p className="usage-key usage-muted">
        Less
        {[1, 2, 3, 4].map((l) => (
          <span key={l} className={`usage-key__shade usage-day--${l}`} aria-hidden="true" />
        ))}
        More{busiest?.amount && ` · busiest ${busiest.amount}`}
      </p>
    </Card>
  );
}

function DayDetail({ day, groupBy, zone, version, metric, onClose, onOpenTask }: {
  day: string;
  groupBy: Grouping;
  zone: string;
  version: number;
  metric: Metric;
  onClose: () => void;
  onOpenTask: (id: string) => void;
}) {
  const q = useKeyedQuery(`usage-day:${day}:${groupBy}:${zone}:${version}`, async (s) => s.api.getUsageSeries({ range: 'day', date: day, groupBy, tz: zone, topTasks: 5 }));
  const d = q.data;
  const title = day_title(day);
  return (
    <Card className="usage-daydetail" title={title} actions={<Button size="sm" variant="ghost" onClick={onClose}>Close</Button>}>
      <section aria-label={`Usage on ${title}`}>
        {q.error && <ErrorLine error={`Could not load the day: ${q.error}`} className="usage-error" />}
        {!d && !q.error && <p className="usage-muted">Loading usage</p>}
        {d && d.total.steps === 0 && d.total.limitShare === 0 && <p className="usage-muted">Nothing ran on this day.</p>}
        {d && (d.total.steps > 0 || d.total.limitShare > 0) && (
          <>
            <p>
              <strong>{format_metric(metric, metric_value(metric, d.total))}</strong>{' '}
              <span className="usage-muted">
                {money(d.total.costUsd)} billed
                {d.total.estimatedUsd > 0 && ` · ≈ ${money(d.total.estimatedUsd)} subscription (estimate)`} ·{' '}
                {format_metric('tokens', d.total.inputTokens + d.total.outputTokens)} tokens · {duration(d.total.localMs)} local
              </span>
            </p>
            <GroupTable series={d} caption={`Breakdown for ${title}`} />
            <h4 className="usage-subhead">Top tasks</h4>
            <ul className="usage-toptasks">
              {d.topTasks.map((t) => (
                <li key={t.taskId}>
                  <button type="button" className="usage-link" onClick={() => onOpenTask(t.taskId)}>
                    {t.title}
                  </button>
                  <span className="usage-muted"> {t.repo}</span>
                  <span className="usage-amount">{format_metric(metric, metric_value(metric, t.total))}</span>
                </li>
              ))}
            </ul>
          </>
        )}
      </section>
    </Card>
  );
}

function Groups({ series, groupBy }: { series: UsageSeries; groupBy: Grouping }) {
  const label = GROUPINGS.find((g) => g.value === groupBy)!.label.toLowerCase();
  if (series.groups.length === 0) {
    return (
      <Card className="usage-groups">
        <p className="usage-empty-title">No model calls in this period</p>
        <p className="usage-muted">Usage appears here once tasks run.</p>
      </Card>
    );
  }
  return (
    <Card className="usage-groups" title={`By ${label}`}>
      <GroupTable series={series} caption={`By ${label}`} />
    </Card>
  );
}

function GroupTable({ series, caption }: { series: UsageSeries; caption: string }) {
  return (
    <table className="usage-table">
      <caption className="v-sr-only">{caption}</caption>
      <thead>
        <tr>
          <th scope="col">{GROUPINGS.find((g) => g.value === series.groupBy)?.label}</th>
          <th scope="col">Billing</th>
          <th scope="col">Steps</th>
          <th scope="col">Tokens</th>
          <th scope="col">Billed</th>
          <th scope="col">Estimate</th>
          <th scope="col">Local time</th>
        </tr>
      </thead>
      <tbody>
        {series.groups.map((g) => {
          const b = BILLING_BADGES[g.billing];
          return (
            <tr key={g.key}>
              <th scope="row">{g.label}</th>
              <td><Badge tone={b.tone}>{b.label}</Badge></td>
              <td>{g.total.steps}</td>
              <td>{format_metric('tokens', g.total.inputTokens + g.total.outputTokens)}</td>
              <td>{money(g.total.costUsd)}</td>
              <td>{g.total.estimatedUsd > 0 ? `≈ ${money(g.total.estimatedUsd)}` : '—'}</td>
              <td>{g.total.localMs > 0 ? duration(g.total.localMs) : '—'}</td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
