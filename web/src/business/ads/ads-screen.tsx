import { useEffect, useId, useState } from 'react';
import type { AdsPolicy, AdsProject } from '../../api/records/ads';
import type { ApiMethods } from '../../store/client';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button, Card, ConfirmDialog, EmptyState, FieldRefusal, Meter, Spinner } from '../../ui';
import { BarChart } from '../../ui/chart/bar-chart';
import { format_ads_money } from '../money/money';
import '../crews/crews.css';
import './ads.css';
import { ads_chart, AUTO_LABELS, cap_meter, DECISIONS, policy_body, policy_form, type PolicyField, type PolicyForm } from './ads-model';
import { ADS_AUTO_CHANGES } from '../../api/records/ads';
import { ErrorLine } from '../../ui/error-line';

const open_task_hash = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
const when = (iso: string) => new Date(iso).toLocaleString();

export function AdsScreen({ onOpenTask = open_task_hash }: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const [counter, setCounter] = useState(0);
  const bump = () => setCounter((c) => c + 1);
  useEffect(() => {
    const timer = setInterval(bump, 15_000);
    return () => clearInterval(timer);
  }, []);
  const overview = useKeyedQuery(`ads:${counter}`, (s) => s.api.getAdsOverview());
  const [asking, setAsking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const data = overview.data;
  const run = async (call: () => Promise<unknown>) => {
    setError(null);
    try {
      await call();
    } catch (e) {
      setError(error_message(e));
    }
    bump();
  };

  return (
    <div className="bz-screen">
      <header className="bz-row bz-head" data-vantrel-perch="header">
        <h1>Ads</h1>
        <span className="bz-spacer" />
        {data?.hold.engaged ? (
          <Button onClick={() => void run(() => api.resumeAds())}>Resume ads</Button>
        ) : (
          data &&
          data.projects.length > 0 && (
            <Button variant="danger" onClick={() => setAsking(true)}>
              Pause all ads
            </Button>
          )
        )}
      </header>
      <ErrorLine error={error} className="bz-alert" />
      {asking && (
        <ConfirmDialog
          title="Pause all ads?"
          message="Every running campaign on every connected platform is paused now, and nothing may raise spend until you resume. Resuming asks before enabling them again where your rules say so."
          confirmLabel="Pause every campaign"
          danger
          onCancel={() => setAsking(false)}
          onConfirm={() => {
            setAsking(false);
            void run(() => api.pauseAllAds());
          }}
        />
      )}
      {overview.loading && !data && (
        <p className="bz-row bz-muted">
          <Spinner /> Loading ads
        </p>
      )}
      {overview.error && (
        <p className="bz-alert bz-row" role="alert">
          Could not load ads: {overview.error}
          <Button size="sm" onClick={overview.reload}>
            Try again
          </Button>
        </p>
      )}
      {data?.stopAll && <p className="bz-banner bz-banner--danger">Stop all is engaged: nothing raises spend and the optimizer waits.</p>}
      {data?.hold.engaged && (
        <p className="bz-banner">
          All ads are paused{data.hold.by ? ` (by ${data.hold.by})` : ''}. Raises are held until you resume.
        </p>
      )}
      {data && data.projects.length === 0 && (
        <EmptyState
          title="No ads connected"
          body={
            <>
              Connect Google Ads, Meta or TikTok with <code>[[ads.connections]]</code> in config.toml and set caps per project in{' '}
              <code>[ads.projects.&lt;name&gt;]</code>.
            </>
          }
        />
      )}
      {data?.projects.map((p) => (
        <ProjectCard key={p.project} project={p} counter={counter} api={api} run={run} refresh={bump} onOpenTask={onOpenTask} />
      ))}
    </div>
  );
}

function ProjectCard({
  project: p,
  counter,
  api,
  run,
  refresh,
  onOpenTask,
}: {
  project: AdsProject;
  refresh: () => void;
  counter: number;
  api: ApiMethods;
  run: (call: () => Promise<unknown>) => Promise<void>;
  onOpenTask: (id: string) => void;
}) {
  const [editing, setEditing] = useState(false);
  const money = (m: number) => format_ads_money(m, p.currency);
  const series = useKeyedQuery(`ads-series:${p.project}:${Math.floor(counter / 4)}`, (s) =>
    s.api.getAdsSeries({ project: p.project }),
  );
  const today = cap_meter(p.spendToday, p.policy?.dailyCapMicros, 'Today');
  const month = cap_meter(p.spendMonth, p.policy?.monthlyCapMicros, 'This month');
  const lr = p.lastRun;
  return (
    <Card
      title={p.project}
      actions={
        <>
          <Button size="sm" aria-expanded={editing} onClick={() => setEditing(!editing)}>
            {editing ? 'Close' : 'Caps & rules'}
          </Button>
          <Button size="sm" onClick={() => void run(() => api.optimizeAds(p.project))}>
            Optimize now
          </Button>
          <Button
            size="sm"
            title="Report what the optimizer would change and why; nothing is changed or sent for approval"
            onClick={() => void run(() => api.optimizeAds(p.project, { dryRun: true }))}
          >
            Dry run
          </Button>
        </>
      }
    >
      <div className="bz-screen" style={{ padding: 0 }}>
        <p className="bz-muted" style={{ margin: 0 }}>
          policy from {p.policySource === 'none' ? 'nowhere (every change asks)' : p.policySource}
        </p>
        {editing && <PolicyEditor policy={p.policy} save={(policy) => api.saveAdsPolicy(p.project, policy).finally(refresh)} />}
        <div className="bz-tiles ads-spend">
          <div>
            <div className="bz-muted">Today</div>
            <strong>
              {money(p.spendToday)}
              {p.policy ? ` of ${money(p.policy.dailyCapMicros)}` : ''}
            </strong>
            {today && <Meter value={today.value} tone={today.tone} label={today.label} />}
          </div>
          <div>
            <div className="bz-muted">This month</div>
            <strong>
              {money(p.spendMonth)}
              {p.policy ? ` of ${money(p.policy.monthlyCapMicros)}` : ''}
            </strong>
            {month && <Meter value={month.value} tone={month.tone} label={month.label} />}
          </div>
        </div>
        <p className="bz-muted" style={{ margin: 0 }}>
          Daily budgets {money(p.dailyCommitted)} · month projected {money(p.monthProjected)}
          {p.unconverted.length > 0 ? ` · no exchange rate for ${p.unconverted.join(', ')}` : ''}
        </p>
        {series.error && <p className="bz-error">{series.error}</p>}
        {series.data && (
          <BarChart
            chart={ads_chart(series.data)}
            title="Spend per platform"
            emptyText="No spend in these 30 days"
            budgetLabel="Daily cap"
            format={(v) => format_ads_money(Math.round(v * 1_000_000), p.currency)}
          />
        )}
        <div>
          <h4 style={{ margin: 0 }}>Platforms</h4>
          <ul className="bz-list">
            {p.platforms.map((x) => (
              <li key={x.connection}>
                {x.label} <span className="bz-muted">{x.connection}</span> · today {money(x.spendToday)} · month {money(x.spendMonth)}
                {x.error && <span className="bz-error"> {x.error}</span>}
              </li>
            ))}
          </ul>
        </div>
        <div>
          <h4 style={{ margin: 0 }}>Waiting for you ({p.pending.length})</h4>
          {p.pending.length === 0 ? (
            <p className="bz-muted">Nothing waits for your approval.</p>
          ) : (
            <ul className="bz-list">
              {p.pending.map((x) => (
                <li key={x.id}>
                  <button type="button" className="bz-link" onClick={() => onOpenTask(x.taskId)}>
                    {x.summary}
                  </button>{' '}
                  <Badge tone={x.risk === 'high' ? 'danger' : 'warning'}>{x.risk} risk</Badge>
                  <div className="bz-muted">
                    {x.reasons.join('; ')} · projected {money(x.projection.dailyAfter)} a day
                  </div>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div>
          <h4 style={{ margin: 0 }}>Recent changes</h4>
          {p.recent.length === 0 ? (
            <p className="bz-muted">No changes yet.</p>
          ) : (
            <ul className="bz-list">
              {p.recent.map((x) => (
                <li key={x.id}>
                  {x.summary} <Badge tone={x.decision === 'pause_all' ? 'warning' : 'neutral'}>{DECISIONS[x.decision]}</Badge>
                  {x.undoneBy && <Badge>undone</Badge>}
                  {x.undoable && !x.undoneBy && (
                    <Button size="sm" aria-label={`Undo ${x.summary}`} onClick={() => void run(() => api.undoAdsChange(x.id))}>
                      Undo
                    </Button>
                  )}
                  <div className="bz-muted">
                    {x.platformLabel} · {x.accountName} · {when(x.at)}
                    {x.why ? ` · ${x.why}` : ''}
                  </div>
                </li>
              ))}
            </ul>
          )}
        </div>
        {lr && (
          <p className="bz-row" style={{ margin: 0 }}>
            {lr.dryRun
              ? `Last dry run ${when(lr.at)}: would make ${lr.applied} alone, would ask ${lr.pending}, would not send ${lr.refused}; nothing changed.`
              : `Last optimizer run ${when(lr.at)}: ${lr.applied} made, ${lr.pending} waiting, ${lr.refused} not sent.`}
            <Button size="sm" variant="ghost" onClick={() => onOpenTask(lr.taskId)}>
              Open its report
            </Button>
          </p>
        )}
      </div>
    </Card>
  );
}

/** The spend policy of one project; also mounted in the settings' ads caps slot. */
export function AdsPolicyForm({ policy, save }: { policy: AdsPolicy | null; save: (policy: AdsPolicy) => Promise<unknown> }) {
  return <PolicyEditor policy={policy} save={save} />;
}

function PolicyEditor({ policy, save }: { policy: AdsPolicy | null; save: (policy: AdsPolicy) => Promise<unknown> }) {
  const [form, setForm] = useState<PolicyForm>(() => policy_form(policy));
  const [result, setResult] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const uid = useId();
  const check = policy_body(form, policy);
  const field = (key: PolicyField, label: string, extra: object = {}) => {
    const problem = check.problems[key] ?? null;
    return (
      <label className="bz-field">
        {label}
        <input
          value={form[key]}
          aria-invalid={problem !== null}
          aria-describedby={problem ? `${uid}-${key}` : undefined}
          onChange={(e) => setForm({ ...form, [key]: e.target.value })}
          {...extra}
        />
        <FieldRefusal id={`${uid}-${key}`} text={problem} />
      </label>
    );
  };
  return (
    <form
      className="bz-screen"
      style={{ padding: 0 }}
      aria-label="Caps & rules"
      onSubmit={(e) => {
        e.preventDefault();
        setResult(null);
        if (!check.policy) return;
        setBusy(true);
        save(check.policy).then(
          () => setResult('Saved'),
          (err: unknown) => setResult(error_message(err)),
        ).finally(() => setBusy(false));
      }}
    >
      <div className="bz-shares">
        {field('daily', 'Daily cap', { inputMode: 'decimal', required: true })}
        {field('monthly', 'Monthly cap', { inputMode: 'decimal', required: true })}
        {field('currency', 'Currency', { maxLength: 3 })}
        {field('maxChange', 'Largest change per day (±%)', { inputMode: 'decimal' })}
        {field('targetCpa', 'Target cost per conversion', { placeholder: 'none', inputMode: 'decimal' })}
        {field('optimize', 'Optimizer schedule (cron)', { placeholder: 'only when asked' })}
      </div>
      <fieldset style={{ border: 0, padding: 0, margin: 0 }}>
        <legend>Runs by itself, inside the caps</legend>
        <div className="bz-row">
          {ADS_AUTO_CHANGES.map((a) => (
            <label key={a} className="bz-row">
              <input
                type="checkbox"
                checked={form.auto.includes(a)}
                onChange={(e) => setForm({ ...form, auto: e.target.checked ? [...form.auto, a] : form.auto.filter((x) => x !== a) })}
              />
              {AUTO_LABELS[a]}
            </label>
          ))}
        </div>
        <p className="bz-muted">Going over a cap or the daily limit, new campaigns and targeting changes always ask you.</p>
      </fieldset>
      <div className="bz-row">
        <Button variant="primary" type="submit" disabled={busy || check.policy === null}>
          Save policy
        </Button>
        {result && <span role="status" className={result === 'Saved' ? 'bz-muted' : 'bz-error'}>{result}</span>}
      </div>
    </form>
  );
}
