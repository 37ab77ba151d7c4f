import { useState } from 'react';
import type { RevenueSeries } from '../../api/records/commerce';
import { error_message, useNow, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button, Card, EmptyState, SegmentedControl, Spinner, Stat } from '../../ui';
import { BarChart } from '../../ui/chart/bar-chart';
import { money_chart } from '../ads/ads-model';
import { CommerceActionList } from '../content/commerce-action-list';
import { bucket_label, period_label } from '../../model/usage';
import { day_in_zone, day_text, system_time_zone } from '../../model/calendar-day';
import { format_minor, minor_digits } from '../money/money';
import '../crews/crews.css';
import { change_text, dispute_status_text, move_period, RANGES, reaches_today, share_text, type Range } from './revenue-model';
import { ErrorLine } from '../../ui/error-line';

const open_task_hash = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
const TZ = system_time_zone();
const when = (iso: string) => new Date(iso).toLocaleString();

function revenue_chart(series: RevenueSeries, period: string) {
  const names = ['Net revenue', 'Refunds', 'Lost disputes'] as const;
  const unit = 10 ** minor_digits(series.currency);
  const keep = [true, series.total.refunds > 0, series.total.disputes > 0];
  const shown = names.filter((_, i) => keep[i]);
  const bars = series.buckets.map((b) => {
    const all = [b.amount.net, b.amount.refunds, b.amount.disputes].map((v) => Math.max(0, v) / unit);
    return {
      key: b.start,
      label: bucket_label(series.bucket, b.start, TZ),
      longLabel: bucket_label(series.bucket, b.start, TZ, true),
      start: b.start,
      values: all.filter((_, i) => keep[i]),
    };
  });
  const money = (m: number) => format_minor(m, series.currency, { whole: true });
  let summary = `Revenue per ${series.bucket}, ${period}: none.`;
  if (series.total.gross > 0) {
    const top = series.buckets.reduce((a, b) => (b.amount.net > a.amount.net ? b : a), series.buckets[0]!);
    summary = `Revenue per ${series.bucket}, ${period}: ${money(series.total.gross)} gross, ${money(series.total.net)} net; highest ${bucket_label(series.bucket, top.start, TZ, true)} at ${money(top.amount.net)}.`;
  }
  return money_chart(shown, bars, null, summary);
}

export function RevenueScreen({ onOpenTask = open_task_hash }: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const now = useNow(60_000);
  const today = day_in_zone(now, TZ);
  const [range, setRange] = useState<Range>('month');
  const [date, setDate] = useState(today);
  const [counter, setCounter] = useState(0);
  const [reading, setReading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const bump = () => setCounter((c) => c + 1);
  const summary = useKeyedQuery(`payments:${counter}`, (s) => s.api.paymentsSummary());
  const series = useKeyedQuery(`revenue:${range}:${date}:${TZ}:${counter}`, (s) =>
    s.api.revenueSeries({ range, date, tz: TZ }),
  );
  const useRecords = (key: string, kind: string, query: object) =>
    useKeyedQuery(`${key}:${counter}`, async (s) => (await s.api.listPaymentRecords(kind, query)).records);
  const failed = useRecords('failed', 'payments', { status: 'failed', limit: 20 });
  const disputes = useRecords('disputes', 'disputes', { limit: 20 });
  const reports = useKeyedQuery(`reports:${counter}`, async (s) => (await s.api.listPaymentsReports()).reports);

  const act = async (call: () => Promise<unknown>) => {
    setError(null);
    try {
      await call();
    } catch (e) {
      setError(error_message(e));
    }
    bump();
  };
  const s = summary.data;
  const head = (
    <header className="bz-row bz-head" data-vantrel-perch="header">
      <h1>Revenue</h1>
      <span className="bz-spacer" />
      {summary.loading && (
        <span className="bz-row bz-muted">
          <Spinner /> Updating revenue
        </span>
      )}
      {s && s.accounts.length > 0 && (
        <Button
          disabled={reading}
          onClick={() => {
            setReading(true);
            void act(() => api.syncPayments({})).finally(() => setReading(false));
          }}
        >
          {reading ? 'Reading…' : 'Read now'}
        </Button>
      )}
    </header>
  );
  if (summary.error && !s) {
    return (
      <div className="bz-screen">
        {head}
        <ErrorLine error={`Could not load revenue: ${summary.error}`} className="bz-alert" />
      </div>
    );
  }
  if (s && s.accounts.length === 0) {
    return (
      <div className="bz-screen">
        {head}
        <EmptyState
          title="No payment account connected"
          body={
            <>
              Add a <code>[[payments]]</code> entry whose provider is stripe or paddle and whose <code>api_key</code> names a vault secret
              to config.toml. A read-only key is enough.
            </>
          }
        />
      </div>
    );
  }
  const m = (v: number, c = s?.currency ?? 'usd') => format_minor(v, c);
  const r = series.data;
  const change = r ? change_text(r.total.net, r.previous.total.net, range) : null;
  return (
    <div className="bz-screen">
      {head}
      <ErrorLine error={error} className="bz-alert" />
      {summary.error && <ErrorLine error={`Could not load revenue: ${summary.error}`} className="bz-alert" />}
      {s && (
        <>
          <div className="bz-tiles">
            <Stat label="MRR" value={m(s.mrr)} detail={`${s.activeSubscriptions} active, ${s.trialing} trialing`} />
            <Stat label="Revenue (30 days)" value={m(s.revenue30d)} detail={`${m(s.net30d)} net`} />
            <Stat label="Refunds (30 days)" value={m(s.refunds30d)} />
            <Stat label="Churn (30 days)" value={share_text(s.churn30d)} />
            <Stat label="Failed payments" value={<span className={s.failed24h > 0 ? 'bz-error' : ''}>{s.failed24h}</span>} detail={`${s.failed7d} in 7 days`} />
            <Stat label="Open disputes" value={<span className={s.openDisputes > 0 ? 'bz-error' : ''}>{s.openDisputes}</span>} />
            <Stat label="Customers" value={s.customers} />
          </div>
          {s.otherCurrencies.length > 0 && (
            <p className="bz-muted">
              Not counted above (other currencies, last 30 days): {s.otherCurrencies.map((o) => m(o.revenue30d, o.currency)).join(', ')}
            </p>
          )}
        </>
      )}
      <Card
        // Named from the asked date rather than the reply's first day.
        title={r ? period_label(range, date) : 'Period'}
        actions={
          <div className="bz-row">
            <SegmentedControl<Range> label="Range" value={range} onChange={setRange} options={RANGES} />
            <Button size="sm" aria-label="Previous period" onClick={() => setDate(move_period(date, range, -1))}>
              ‹
            </Button>
            <Button size="sm" aria-label="Next period" disabled={reaches_today(date, range, today)} onClick={() => setDate(move_period(date, range, 1))}>
              ›
            </Button>
          </div>
        }
      >
        {series.error && <p className="bz-error">{series.error}</p>}
        {r && change && (
          <>
            <div className="bz-tiles">
              <Stat label="Net this period" value={m(r.total.net, r.currency)} detail={change.text} />
              <Stat label="Gross" value={m(r.total.gross, r.currency)} detail={`${r.total.payments} payments`} />
              <Stat label="MRR at period end" value={m(r.mrr.end, r.currency)} detail={`from ${m(r.mrr.start, r.currency)}`} />
              <Stat label="Churn" value={share_text(r.churn.subscriptions)} detail={`${share_text(r.churn.revenue)} of MRR`} />
              <Stat label="New subscriptions" value={r.total.newSubscriptions} detail={`${r.total.endedSubscriptions} ended`} />
            </div>
            <BarChart
              chart={revenue_chart(r, period_label(range, date))}
              title={`Revenue per ${r.bucket}`}
              emptyText="No payments in this period."
              format={(v) => format_minor(Math.round(v * 10 ** minor_digits(r.currency)), r.currency, { whole: true })}
            />
          </>
        )}
      </Card>
      <Card title="Failed payments">
        {(failed.data ?? []).length === 0 ? (
          <p className="bz-muted">No failed payments.</p>
        ) : (
          <table className="bz-table">
            <thead>
              <tr><th>When</th><th>Amount</th><th>Reason</th><th>Account</th></tr>
            </thead>
            <tbody>
              {failed.data!.map((p) => (
                <tr key={p.id}>
                  <td>{when(p.createdAt)}</td>
                  <td>{p.amount === null ? '—' : m(p.amount, p.currency ?? s?.currency ?? 'usd')}</td>
                  <td>{typeof p.data.failureCode === 'string' ? p.data.failureCode : '—'}</td>
                  <td>{p.account}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Card>
      <Card title="Disputes">
        {(disputes.data ?? []).length === 0 ? (
          <p className="bz-muted">No disputes.</p>
        ) : (
          <table className="bz-table">
            <thead>
              <tr><th>Opened</th><th>Amount</th><th>Status</th><th>Evidence due</th></tr>
            </thead>
            <tbody>
              {disputes.data!.map((p) => (
                <tr key={p.id}>
                  <td>{when(p.createdAt)}</td>
                  <td>{p.amount === null ? '—' : m(p.amount, p.currency ?? s?.currency ?? 'usd')}</td>
                  <td>{dispute_status_text(p.status)}</td>
                  <td>{typeof p.data.evidenceDueBy === 'string' ? when(p.data.evidenceDueBy) : '—'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Card>
      {s && (
        <Card title="Accounts">
          <ul className="bz-list">
            {s.accounts.map((a) => (
              <li key={a.name}>
                <strong>{a.name}</strong> {a.provider} {a.accountName ?? ''}
                {a.live !== null && a.live !== undefined && ` · ${a.live ? 'live mode' : 'test mode'}`}
                {` · ${a.writes ? 'refunds allowed (with approval)' : 'read-only'}`}
                <div className={a.lastError ? 'bz-error' : 'bz-muted'}>
                  {a.lastError
                    ? `Last read failed: ${a.lastError}`
                    : a.lastSyncAt
                      ? `Read ${when(a.lastSyncAt)}, every ${a.pollMinutes} min`
                      : 'Not read yet'}
                </div>
                {(a.missing ?? []).map((x) => (
                  <div key={x} className="bz-muted">Not read: {x}</div>
                ))}
              </li>
            ))}
          </ul>
          <p className="bz-muted">
            Vantrel reads by polling: there is no public address for webhooks, so changes show up within the poll interval.
          </p>
        </Card>
      )}
      <Card title="Reports" actions={<Button size="sm" onClick={() => void act(() => api.createPaymentsReport({ period: 'daily' }))}>Write today’s report</Button>}>
        {(reports.data ?? []).length === 0 ? (
          <p className="bz-muted">No reports yet. Set report = "daily" or "weekly" on a [[payments]] entry to get one each morning.</p>
        ) : (
          <ul className="bz-list">
            {reports.data!.slice(0, 10).map((x) => (
              <li key={x.taskId}>
                <button type="button" className="bz-link" onClick={() => onOpenTask(x.taskId)}>
                  {x.period === 'daily' ? 'Daily' : 'Weekly'} report, {day_text(x.from)}
                </button>
              </li>
            ))}
          </ul>
        )}
      </Card>
      <CommerceActionList
        title="Refunds and cancellations"
        kinds={['payments.refund', 'payments.cancel_subscription', 'payments.retry']}
        version={counter}
        onOpenTask={onOpenTask}
        onChanged={bump}
      />
    </div>
  );
}
