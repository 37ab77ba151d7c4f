import { useEffect, useMemo, useState } from 'react';
import type { BusinessCrew } from '../../api/records/funds';
import type { Body } from '../../api';
import { ApprovalCard } from '../../conversation/cards';
import { error_message, useNow, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { useBusinessApprovalLevel } from '../../store/screen-hooks';
import { Badge, Button, Card, EmptyState, Meter, Spinner } from '../../ui';
import { level_banner, level_summary } from '../level/level';
import { format_micros } from '../money/money';
import {
  check_split,
  check_start,
  crew_lives,
  crew_status_text,
  HELPER_KINDS,
  HELPER_STATE,
  helper_active,
  item_text,
  kind_text,
  report_money_lines,
  share_texts,
  split_evenly,
  split_unsaved,
} from './crew-model';
import './crews.css';
import { ErrorLine } from '../../ui/error-line';


export function BusinessCrews(_props: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  const store = useVantrelStore();
  const repos = useStoreSelector((s) => s.repos);
  const [picked, setPicked] = useState<string | null>(null);
  const repo = picked !== null && repos.includes(picked) ? picked : (repos[0] ?? null);
  const [crewId, setCrewId] = useState<string | null>(null);
  const [counter, setCounter] = useState(0);
  const reload = () => setCounter((c) => c + 1);
  const api = store.api;

  const crews = useKeyedQuery(`biz-crews:${counter}`, async (s) => {
    const reply = await s.api.listBusinessCrews({});
    return reply.crews;
  });
  const mine = useMemo(() => (crews.data ?? []).filter((c) => c.repo === repo), [crews.data, repo]);
  const living = mine.some((c) => crew_lives(c.status));
  useEffect(() => {
    if (!living) return;
    const timer = setInterval(() => setCounter((c) => c + 1), 5000);
    return () => clearInterval(timer);
  }, [living]);

  if (repo === null) {
    return (
      <div className="bz-screen">
        <Header />
        <EmptyState title="No projects yet" />
      </div>
    );
  }
  const shown = mine.find((c) => c.id === crewId) ?? mine[0] ?? null;

  return (
    <div className="bz-screen">
      <Header />
      {repos.length > 1 && (
        <label className="bz-field bz-field--short">
          Project
          <select
            value={repo}
            onChange={(e) => {
              setPicked(e.target.value);
              setCrewId(null);
            }}
          >
            {repos.map((r) => (
              <option key={r}>{r}</option>
            ))}
          </select>
        </label>
      )}
      <LevelLines repo={repo} />
      <StartForm
        repo={repo}
        onStarted={(id) => {
          setCrewId(id);
          reload();
        }}
        start={(body) => api.startBusinessCrew(body)}
      />
      {crews.loading && !crews.data && (
        <p className="bz-row bz-muted">
          <Spinner /> Loading business crews
        </p>
      )}
      <ErrorLine error={crews.error} className="bz-alert" />
      {crews.data && mine.length === 0 && (
        <p className="bz-muted">No crews for {repo} yet. Describe what you want done above and start one.</p>
      )}
      {mine.length > 1 && (
        <section className="bz-section" aria-label="Earlier crews">
          <h3>Earlier crews</h3>
          <ul className="bz-list">
            {mine.map((c) => (
              <li key={c.id} className="bz-row">
                <button type="button" className="bz-link" aria-current={c.id === shown?.id} onClick={() => setCrewId(c.id)}>
                  {c.goal}
                </button>
                <span className="bz-muted">{crew_status_text(c)}</span>
              </li>
            ))}
          </ul>
        </section>
      )}
      {shown && <CrewView key={shown.id} crew={shown} act={(body) => api.businessCrewAction(shown.id, body)} onDone={reload} />}
    </div>
  );
}

function Header() {
  return (
    <header className="bz-head" data-vantrel-perch="header">
      <h1>Business crews</h1>
      <p className="bz-muted">
        Tell Vantrel what you want done for your business. A lead plans it with helpers, and nothing is posted, changed or spent
        before you say go, unless you chose to let it.
      </p>
    </header>
  );
}

function LevelLines({ repo }: { repo: string }) {
  const level = useBusinessApprovalLevel(repo);
  const now = new Date(useNow(60_000));
  const banner = level_banner(level.data, repo, now);
  return (
    <>
      {banner && (
        <div className={`bz-banner${banner.tone === 'danger' ? ' bz-banner--danger' : ''}`} role="status">
          <strong>{banner.headline}</strong>
          <span className="bz-muted">
            {banner.timeLeft} · {banner.spent}
          </span>
          <Meter value={banner.used} label="Spend pool used" tone={banner.usedUp ? 'danger' : banner.nearlyUsed ? 'warning' : 'accent'} />
        </div>
      )}
      <p className="bz-muted">{level_summary(level.data, now)}</p>
    </>
  );
}

function StartForm({ repo, start, onStarted }: { repo: string; start: (body: Body<'startBusinessCrew'>) => Promise<{ id: string }>; onStarted: (id: string) => void }) {
  const [goal, setGoal] = useState('');
  const [pool, setPool] = useState('');
  const [currency, setCurrency] = useState('usd');
  const [fixed, setFixed] = useState(false);
  const [problems, setProblems] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    const check = check_start({ repo, goal, pool, currency, fixed });
    setProblems(check.problems);
    if (!check.body) return;
    setBusy(true);
    try {
      const crew = await start(check.body);
      setGoal('');
      onStarted(crew.id);
    } catch (e) {
      setProblems([error_message(e)]);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Card title="Start a crew">
      <form
        className="bz-screen"
        style={{ padding: 0 }}
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <label className="bz-field">
          What do you want done for {repo}?
          <textarea
            rows={2}
            value={goal}
            placeholder="Announce the autumn sale and check this week's revenue"
            onChange={(e) => setGoal(e.target.value)}
          />
        </label>
        <div className="bz-row">
          <label className="bz-field bz-field--short">
            Spend pool (optional)
            <input value={pool} placeholder="0" inputMode="decimal" onChange={(e) => setPool(e.target.value)} />
          </label>
          <label className="bz-field bz-field--short">
            Currency
            <input
              value={currency.toUpperCase()}
              maxLength={3}
              placeholder="USD"
              onChange={(e) => setCurrency(e.target.value.toLowerCase())}
            />
          </label>
          <label className="bz-row">
            <input type="checkbox" checked={fixed} onChange={(e) => setFixed(e.target.checked)} />A fixed amount for each helper
          </label>
        </div>
        {problems.length > 0 && (
          <ul className="bz-problems" role="alert">
            {problems.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        )}
        <div className="bz-row">
          <Button variant="primary" type="submit" disabled={busy}>
            Start the crew
          </Button>
        </div>
      </form>
    </Card>
  );
}

function CrewView({ crew, act, onDone }: { crew: BusinessCrew; act: (body: Body<'businessCrewAction'>) => Promise<unknown>; onDone: () => void }) {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async (...bodies: Body<'businessCrewAction'>[]) => {
    setBusy(true);
    setError(null);
    try {
      // One after another: the go waits for the split it depends on.
      for (const body of bodies) await act(body);
      onDone();
    } catch (e) {
      setError(error_message(e));
      onDone();
    } finally {
      setBusy(false);
    }
  };
  const asks = crew.helpers.reduce((n, h) => n + h.asks.length, 0);
  return (
    <section className="bz-section bz-crew" aria-labelledby={`crew-${crew.id}`}>
      <div className="bz-row">
        <h2 id={`crew-${crew.id}`} style={{ margin: 0 }}>
          {crew.goal}
        </h2>
        <Badge tone={crew.status === 'failed' ? 'danger' : crew.status === 'done' ? 'success' : 'info'}>{crew_status_text(crew)}</Badge>
        {asks > 0 && <Badge tone="warning">{asks} waiting for you</Badge>}
        <span className="bz-spacer" />
        {(crew.status === 'running' || crew.status === 'waiting') && (
          <Button variant="danger" disabled={busy} onClick={() => void run({ action: 'stop' })}>
            Stop the crew
          </Button>
        )}
      </div>
      <ErrorLine error={error} className="bz-alert" />
      {crew.status === 'planning' && (
        <p className="bz-row bz-muted" aria-busy="true">
          <Spinner /> The lead is planning
        </p>
      )}
      {crew.status === 'waiting' && crew.plan && <Plan crew={crew} plan={crew.plan} busy={busy} run={run} />}
      {crew.status !== 'waiting' && crew.helpers.length > 0 && <Board crew={crew} busy={busy} run={run} />}
      {crew.report && <Report crew={crew} report={crew.report} />}
    </section>
  );
}

type Plan = NonNullable<BusinessCrew['plan']>;
type Run = (...bodies: Body<'businessCrewAction'>[]) => Promise<void>;

function Plan({ crew, plan, busy, run }: { crew: BusinessCrew; plan: Plan; busy: boolean; run: Run }) {
  const [texts, setTexts] = useState(() => share_texts(plan.helpers));
  const [split, setSplit] = useState<'shared' | 'fixed'>(plan.pool?.split ?? 'shared');
  const [changing, setChanging] = useState(false);
  const [change, setChange] = useState('');
  const pool = plan.pool;
  const check = pool ? check_split(plan.helpers, texts, pool, split) : null;
  const unsaved = !!check?.action && split_unsaved(plan, texts, split);
  const n = plan.helpers.length;
  return (
    <Card title="The lead's plan">
      <div className="bz-plan bz-screen" style={{ padding: 0 }}>
        <p style={{ margin: 0 }}>
          <strong>Plan: {plan.goal}</strong> · {n} {n === 1 ? 'helper' : 'helpers'}
        </p>
        {plan.autoStart.why && <p className="bz-muted" style={{ margin: 0 }}>{plan.autoStart.why}</p>}
        {plan.said.map((line, i) => (
          <p key={i} style={{ margin: 0 }}>
            {line}
          </p>
        ))}
        <div>
          <h4>What it would do outside</h4>
          <ul>
            {plan.outward.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </div>
        <div>
          <h4>Who does what</h4>
          <ul className="bz-list">
            {plan.helpers.map((h) => {
              const helper = crew.helpers.find((x) => x.id === h.id);
              const note = helper && (helper.stub || helper.partial) ? HELPER_KINDS[h.kind]?.does : null;
              return (
                <li key={h.id}>
                  <strong>{h.name}</strong> <span className="bz-muted">{kind_text(h.kind)}</span> · {h.title}
                  <div className="bz-muted">{h.brief}</div>
                  {note && <div className="bz-muted">{note}</div>}
                </li>
              );
            })}
          </ul>
        </div>
        {pool && check ? (
          <div className="bz-screen" style={{ padding: 0 }}>
            <p style={{ margin: 0 }}>Spend pool: {format_micros(pool.amountMicros, pool.currency)}</p>
            <fieldset className="bz-row" style={{ border: 0, padding: 0, margin: 0 }}>
              <legend className="v-sr-only">How the pool is split</legend>
              <label className="bz-row">
                <input type="radio" name={`split-${crew.id}`} checked={split === 'shared'} onChange={() => setSplit('shared')} />
                One shared pool <span className="bz-muted">The amounts are a guide for each helper.</span>
              </label>
              <label className="bz-row">
                <input type="radio" name={`split-${crew.id}`} checked={split === 'fixed'} onChange={() => setSplit('fixed')} />A
                fixed amount for each helper <span className="bz-muted">It cannot spend more.</span>
              </label>
            </fieldset>
            <div className="bz-shares">
              {plan.helpers.map((h, i) => (
                <label key={h.id} className="bz-field">
                  {h.name}’s share ({pool.currency.toUpperCase()})
                  <input
                    value={texts[i] ?? ''}
                    inputMode="decimal"
                    onChange={(e) => setTexts((t) => t.map((x, j) => (j === i ? e.target.value : x)))}
                  />
                </label>
              ))}
            </div>
            <div className="bz-row">
              <span>{check.summary}</span>
              <Button size="sm" onClick={() => setTexts(split_evenly(pool.amountMicros, n))}>
                Split evenly
              </Button>
              <Button size="sm" disabled={!check.action || busy} onClick={() => check.action && void run(check.action)}>
                Save this split
              </Button>
            </div>
            <ErrorLine error={check.problem} className="bz-error" />
          </div>
        ) : (
          <p className="bz-muted" style={{ margin: 0 }}>This crew spends no money.</p>
        )}
        <div className="bz-row">
          <Button
            variant="primary"
            disabled={busy || (check !== null && !check.action)}
            onClick={() => void (unsaved && check?.action ? run(check.action, { action: 'start' }) : run({ action: 'start' }))}
          >
            Go: start the helpers
          </Button>
          <Button onClick={() => setChanging(true)} disabled={changing}>
            Change the plan
          </Button>
        </div>
        {changing && (
          <div className="bz-screen" style={{ padding: 0 }}>
            <label className="bz-field">
              What should change?
              <textarea rows={3} value={change} autoFocus onChange={(e) => setChange(e.target.value)} />
            </label>
            <div className="bz-row">
              <Button
                disabled={!change.trim() || busy}
                onClick={() =>
                  void run({ action: 'change', message: change.trim() }).then(() => {
                    setChanging(false);
                    setChange('');
                  })
                }
              >
                Ask the lead to plan again
              </Button>
              <Button variant="ghost" onClick={() => setChanging(false)}>
                Cancel
              </Button>
            </div>
          </div>
        )}
      </div>
    </Card>
  );
}

function Board({ crew, busy, run }: { crew: BusinessCrew; busy: boolean; run: Run }) {
  const approvals = useStoreSelector((s) => s.approvals);
  const pool = crew.plan?.pool ?? null;
  // The crew's record carries no total of its own: it is its helpers' spend.
  const spent = crew.helpers.reduce((n, h) => n + h.spentMicros, 0);
  return (
    <section className="bz-section" aria-label="The helpers">
      <h3>The helpers</h3>
      {pool && (
        <div className="bz-screen" style={{ padding: 0, gap: 'var(--v-space-1)' }}>
          <span>
            Spend pool: {format_micros(spent, pool.currency)} of {format_micros(pool.amountMicros, pool.currency)} spent
          </span>
          <Meter value={pool.amountMicros === 0 ? 0 : spent / pool.amountMicros} label="Spend pool used by the crew" />
        </div>
      )}
      <div className="bz-lanes">
        {crew.helpers.map((h) => {
          const tone = h.asks.length > 0 ? 'warning' : h.state === 'done' ? 'success' : h.state === 'failed' ? 'danger' : '';
          const note = h.stub || h.partial ? HELPER_KINDS[h.kind]?.does : null;
          return (
            <article key={h.id} className={`bz-lane${tone ? ` bz-lane--${tone}` : ''}`} aria-label={h.name}>
              <h4>{h.name}</h4>
              <span className="bz-muted">
                {kind_text(h.kind)} · {HELPER_STATE[h.state] ?? h.state}
              </span>
              <p>{h.title}</p>
              <p className="bz-muted">{format_micros(h.spentMicros, pool?.currency ?? 'usd')} spent</p>
              {note && <p className="bz-muted">{note}</p>}
              {h.asks.map((ask, i) => {
                const approvalId = String(ask.approvalId ?? '');
                const approval = approvals.find((a) => a.id === approvalId);
                return (
                  <div key={approvalId || i}>
                    <p>
                      {h.name} asks: {String(ask.summary ?? '')}
                    </p>
                    {approval && <ApprovalCard approval={approval} docked compact from={h.name} />}
                  </div>
                );
              })}
              {helper_active(h.state) && (
                <div>
                  <Button size="sm" disabled={busy} onClick={() => void run({ action: 'stop_helper', id: h.id })}>
                    Stop {h.name}
                  </Button>
                </div>
              )}
            </article>
          );
        })}
      </div>
    </section>
  );
}

function Report({ crew, report }: { crew: BusinessCrew; report: NonNullable<BusinessCrew['report']> }) {
  const money = report_money_lines(report, crew.plan?.pool?.currency ?? null);
  const spentAny = report.spent.totalMicros > 0;
  const list = (items: readonly unknown[], empty: string) =>
    items.length === 0 ? (
      <p className="bz-muted">{empty}</p>
    ) : (
      <ul>
        {items.map((x, i) => (
          <li key={i}>{item_text(x)}</li>
        ))}
      </ul>
    );
  return (
    <Card title="Report">
      <p>{report.summary}</p>
      {money.map((line) => (
        <p key={line} style={{ margin: 0 }}>
          {line}
        </p>
      ))}
      <h4>What was done</h4>
      {report.done.length === 0 ? (
        <p className="bz-muted">Nothing was done.</p>
      ) : (
        <ul>
          {report.done.map((d, i) => (
            <li key={i}>
              {d.what} ({d.by}) <Badge tone={d.live ? 'success' : 'neutral'}>{d.live ? 'Live' : 'Draft'}</Badge>
            </li>
          ))}
        </ul>
      )}
      <h4>Money spent</h4>
      {spentAny ? list(report.spent.perHelper.map((p) => `${String(p.name ?? '')}: ${format_micros(Number(p.spentMicros ?? 0), report.spent.currency ?? crew.plan?.pool?.currency ?? 'usd')}`), '') : <p className="bz-muted">No money was spent.</p>}
      <h4>Numbers it read</h4>
      {list(report.numbers, 'No numbers were read.')}
      <h4>What waits for you</h4>
      {list(report.waiting, 'Nothing waits for you.')}
      <h4>What it suggests next</h4>
      {list(report.next, 'No suggestions.')}
      {report.withoutAsking.length > 0 && (
        <>
          <h4>Done without asking</h4>
          <ul>
            {report.withoutAsking.map((w, i) => (
              <li key={i}>
                {w.title} <Badge tone="info">{w.rule}</Badge>
              </li>
            ))}
          </ul>
        </>
      )}
    </Card>
  );
}
