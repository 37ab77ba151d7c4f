import { useEffect, useId, useState } from 'react';
import type { BusinessProfile, Funding } from '../../api/records/funds';
import type { ApiMethods } from '../../store/client';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button, Card, EmptyState, FieldRefusal, Meter, SegmentedControl } from '../../ui';
import { format_micros } from '../money/money';
import '../crews/crews.css';
import {
  day_of,
  funding_text,
  GRANT_STYLES,
  GRANT_TONES,
  grant_line,
  grant_meter,
  PERIOD_SUFFIX,
  profile_body,
  profile_form,
  profile_refusals,
  REQUEST_KINDS,
  type ProfileForm,
} from './autonomy-model';
import { ErrorLine } from '../../ui/error-line';

type Section = 'requests' | 'grants' | 'opportunities' | 'ledger' | 'profile';
const open_task_hash = (id: string) => {
  window.location.hash = `#/tasks/${encodeURIComponent(id)}`;
};
const local_time = (iso: string) => new Date(iso).toLocaleString();

export function AutonomyScreen({ onOpenTask = open_task_hash }: { taskId?: string | null; onOpenTask?: (id: string) => void }) {
  const store = useVantrelStore();
  const api = store.api;
  const [counter, setCounter] = useState(0);
  const [picked, setPicked] = useState<string | null>(null);
  const [section, setSection] = useState<Section>('requests');
  const [busy, setBusy] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [reasons, setReasons] = useState<Record<string, string>>({});
  // a hook per list, called in the same order on every render
  const useList = <T,>(key: string, load: (api: ApiMethods) => Promise<T>) => useKeyedQuery(`${key}:${counter}`, (s) => load(s.api));
  const profiles = useList('biz-profiles', async (a) => (await a.listBusinessProfiles()).profiles);
  const autonomy = useList('biz-autonomy', async (a) => (await a.listAutonomy()).projects);
  const funding = useList('biz-funding', (a) => a.getFunding());
  const requests = useList('biz-requests', async (a) => (await a.listBusinessRequests({})).requests);
  const grants = useList('biz-grants', async (a) => (await a.listGrants({ all: 'true' })).grants);
  const ops = useList('biz-ops', async (a) => (await a.listOpportunities({})).opportunities);
  const ledger = useList('biz-ledger', async (a) => (await a.listLedger({})).entries);

  // One action at a time; every success re-reads all seven lists.
  const act = async (key: string, run: () => Promise<unknown>) => {
    if (busy) return;
    setBusy(key);
    setAlert(null);
    try {
      const answer = await run();
      setCounter((c) => c + 1);
      return answer;
    } catch (e) {
      setAlert(error_message(e));
    } finally {
      setBusy(null);
    }
  };

  const projects = (profiles.data ?? []).map((p) => p.repo);
  const repo = picked !== null && projects.includes(picked) ? picked : (projects[0] ?? null);
  if (profiles.data && repo === null) {
    return (
      <div className="bz-screen">
        <h1>Business</h1>
        <EmptyState title="No project yet" body="Add a project first; each has its own business profile and grants." />
      </div>
    );
  }
  const own = <T extends { repo: string }>(list: readonly T[] | null) => (list ?? []).filter((x) => x.repo === repo);
  const mode = (autonomy.data ?? []).find((a) => a.repo === repo) ?? null;
  const myRequests = own(requests.data);
  const pending = myRequests.filter((r) => r.status === 'pending').length;
  const myGrants = own(grants.data);
  const profile = (profiles.data ?? []).find((p) => p.repo === repo) ?? null;

  return (
    <div className="bz-screen">
      <header className="bz-row bz-head" data-vantrel-perch="header">
        <h1>Business</h1>
        <span className="bz-spacer" />
        {projects.length > 1 && (
          <label className="bz-row">
            Project
            <select className="bz-select" value={repo ?? ''} onChange={(e) => setPicked(e.target.value)}>
              {projects.map((p) => (
                <option key={p}>{p}</option>
              ))}
            </select>
          </label>
        )}
        {mode && repo && (
          <Button
            aria-pressed={mode.enabled}
            disabled={busy !== null}
            onClick={() => void act('mode', () => api.updateAutonomy(repo, { enabled: !mode.enabled }))}
          >
            {mode.enabled ? 'Autonomous mode: on' : 'Turn on autonomous mode'}
          </Button>
        )}
        {repo && (
          <>
            <Button disabled={busy !== null} onClick={() => void act('research', () => api.runBusinessResearch(repo))}>
              {busy === 'research' ? 'Starting…' : 'Research now'}
            </Button>
            <Button
              disabled={busy !== null}
              onClick={() =>
                void act('review', () => api.runBusinessReview(repo)).then((r) => {
                  const id = (r as { taskId?: string } | undefined)?.taskId;
                  if (id) onOpenTask(id);
                })
              }
            >
              Weekly review now
            </Button>
          </>
        )}
      </header>
      <ErrorLine error={alert} className="bz-alert" />
      {mode && (
        <p className="bz-muted">
          {mode.enabled
            ? `The loop runs on "${mode.cron}"${mode.nextRunAt ? `, next ${local_time(mode.nextRunAt)}` : ''}: research, requests for you, then work within grants.`
            : 'Off: nothing runs on its own. Grants still need an approved request; with the mode off even style (a) grants ask for each spend.'}
        </p>
      )}
      <FundingCard funding={funding.data} />
      <SegmentedControl<Section>
        label="Section"
        value={section}
        onChange={setSection}
        options={[
          { value: 'requests', label: pending > 0 ? `Requests (${pending})` : 'Requests' },
          { value: 'grants', label: 'Grants' },
          { value: 'opportunities', label: 'Opportunities' },
          { value: 'ledger', label: 'Ledger' },
          { value: 'profile', label: 'Profile' },
        ]}
      />
      {section === 'requests' && (
        <Card title="Requests">
          {myRequests.length === 0 && <p className="bz-muted">No requests.</p>}
          <ul className="bz-list">
            {myRequests.map((r) => (
              <li key={r.id} className="bz-lane">
                <div className="bz-row">
                  <strong>{r.title}</strong>
                  <Badge tone={r.risk === 'high' ? 'danger' : 'warning'}>{REQUEST_KINDS[r.kind] ?? r.kind}</Badge>
                  <Badge>{r.status}</Badge>
                </div>
                <dl className="bz-facts">
                  <dt>Plan</dt>
                  <dd>{r.plan}</dd>
                  <dt>Budget</dt>
                  <dd>
                    {r.budget
                      ? `${format_micros(r.budget.amountMicros, r.budget.currency)}${PERIOD_SUFFIX[r.budget.period] ?? ''} until ${day_of(r.budget.endsAt)}`
                      : 'No money'}
                  </dd>
                  <dt>Accounts</dt>
                  <dd>{r.accounts.length ? r.accounts.join(', ') : 'None'}</dd>
                  <dt>Success metric</dt>
                  <dd>{r.metric}</dd>
                  <dt>Review</dt>
                  <dd>{day_of(r.reviewAt)}</dd>
                  {r.kind === 'funds' || r.kind === 'access' ? (
                    <>
                      <dt>Grant style</dt>
                      <dd>{GRANT_STYLES[r.style]}</dd>
                    </>
                  ) : (
                    <>
                      <dt>Who does it</dt>
                      <dd>You: Vantrel records your go-ahead and the cost you report</dd>
                    </>
                  )}
                  {r.kind === 'funds' && (
                    <>
                      <dt>Funding</dt>
                      <dd>{funding_text(r.funding)}</dd>
                    </>
                  )}
                </dl>
                <div className="bz-row">
                  {r.status === 'pending' && r.approvalId && (
                    <>
                      <Button
                        variant="primary"
                        disabled={busy !== null}
                        onClick={() => void act(`approve:${r.id}`, () => api.decideApproval(r.approvalId!, { decision: 'approve' }))}
                      >
                        Approve
                      </Button>
                      <input
                        className="bz-select"
                        placeholder="Why not?"
                        aria-label={`Why reject ${r.title}`}
                        value={reasons[r.id] ?? ''}
                        onChange={(e) => setReasons((x) => ({ ...x, [r.id]: e.target.value }))}
                      />
                      <Button
                        disabled={busy !== null || !(reasons[r.id] ?? '').trim()}
                        onClick={() =>
                          void act(`reject:${r.id}`, () =>
                            api.decideApproval(r.approvalId!, { decision: 'reject', reason: (reasons[r.id] ?? '').trim() }),
                          )
                        }
                      >
                        Reject
                      </Button>
                    </>
                  )}
                  {r.status === 'approved' && (r.kind === 'signup' || r.kind === 'hire') && (
                    <Button disabled={busy !== null} onClick={() => void act(`done:${r.id}`, () => api.completeBusinessRequest(r.id, { note: 'Done' }))}>
                      Mark done
                    </Button>
                  )}
                  {r.taskId && (
                    <Button variant="ghost" onClick={() => onOpenTask(r.taskId!)}>
                      Open
                    </Button>
                  )}
                </div>
              </li>
            ))}
          </ul>
        </Card>
      )}
      {section === 'grants' && (
        <Card
          title="Grants"
          actions={
            myGrants.some((g) => g.state === 'active') && (
              <Button disabled={busy !== null} onClick={() => void act('pause-all', () => api.pauseAllGrants({}))}>
                Pause all grants
              </Button>
            )
          }
        >
          {myGrants.length === 0 && <p className="bz-muted">No grants. Approving a request for funds or access makes one.</p>}
          <ul className="bz-list">
            {myGrants.map((g) => {
              const meter = grant_meter(g);
              return (
                <li key={g.id} className="bz-lane">
                  <div className="bz-row">
                    <strong>{g.title}</strong>
                    <Badge tone={GRANT_TONES[g.state]}>{g.state}</Badge>
                    <span className="bz-muted">{GRANT_STYLES[g.style]}</span>
                  </div>
                  {meter && <Meter value={meter.value} label={meter.label} />}
                  <p>{grant_line(g)}</p>
                  <p className="bz-muted">
                    Accounts {g.scope.connections.join(', ')}
                    {g.card ? ` · card •••• ${g.card.last4} (${g.card.state})` : ''}
                    {g.metric ? ` · metric: ${g.metric}` : ''}
                  </p>
                  <div className="bz-row">
                    {g.state === 'active' && (
                      <Button size="sm" disabled={busy !== null} onClick={() => void act(`pause:${g.id}`, () => api.pauseGrant(g.id, {}))}>
                        Pause
                      </Button>
                    )}
                    {g.state === 'paused' && (
                      <Button size="sm" disabled={busy !== null} onClick={() => void act(`resume:${g.id}`, () => api.resumeGrant(g.id, {}))}>
                        Resume
                      </Button>
                    )}
                    {(g.state === 'active' || g.state === 'paused') && (
                      <Button size="sm" variant="danger" disabled={busy !== null} onClick={() => void act(`revoke:${g.id}`, () => api.revokeGrant(g.id, {}))}>
                        Revoke
                      </Button>
                    )}
                  </div>
                </li>
              );
            })}
          </ul>
        </Card>
      )}
      {section === 'opportunities' && (
        <Card title="Opportunities">
          {own(ops.data).length === 0 && <p className="bz-muted">None yet. Research now, or turn on autonomous mode.</p>}
          <ul className="bz-list">
            {own(ops.data).map((o) => (
              <li key={o.id} className="bz-lane">
                <div className="bz-row">
                  <strong>{o.title}</strong>
                  <Badge tone={o.risk === 'high' ? 'danger' : o.risk === 'medium' ? 'warning' : 'neutral'}>{o.risk} risk</Badge>
                  <Badge>{o.status}</Badge>
                </div>
                <p>{o.summary}</p>
                <p className="bz-muted">
                  {o.cost ? `${format_micros(o.cost.amountMicros, o.cost.currency)}${PERIOD_SUFFIX[o.cost.period] ?? ''}` : 'No cost'} →{' '}
                  {o.expectedReturn || 'return not estimated'}
                  {o.needs.kind !== 'none' && ` · needs ${o.needs.kind}${o.needs.account ? ` (${o.needs.account})` : ''}`}
                </p>
                <ul>
                  {o.evidence.map((e, i) => (
                    <li key={i}>
                      {e.claim} — {e.source}
                    </li>
                  ))}
                </ul>
                <div className="bz-row">
                  {o.status === 'new' && o.needs.kind !== 'none' && (
                    <Button size="sm" disabled={busy !== null} onClick={() => void act(`request:${o.id}`, () => api.requestOpportunity(o.id, {}))}>
                      Request it
                    </Button>
                  )}
                  {o.status === 'new' && (
                    <Button size="sm" disabled={busy !== null} onClick={() => void act(`dismiss:${o.id}`, () => api.dismissOpportunity(o.id))}>
                      Dismiss
                    </Button>
                  )}
                  <Button size="sm" variant="ghost" onClick={() => onOpenTask(o.taskId)}>
                    Report
                  </Button>
                </div>
              </li>
            ))}
          </ul>
        </Card>
      )}
      {section === 'ledger' && (
        <Card title="Ledger">
          {own(ledger.data).length === 0 ? (
            <p className="bz-muted">Nothing spent yet.</p>
          ) : (
            <table className="bz-table">
              <thead>
                <tr>
                  <th>When</th>
                  <th>Status</th>
                  <th>Amount</th>
                  <th>Grant</th>
                  <th>What</th>
                </tr>
              </thead>
              <tbody>
                {own(ledger.data).map((e) => (
                  <tr key={e.id}>
                    <td>{day_of(e.at)}</td>
                    <td>{e.status}</td>
                    <td>{format_micros(e.amountMicros, e.currency)}</td>
                    <td>{e.grantId ?? '—'}</td>
                    <td>{e.description}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </Card>
      )}
      {section === 'profile' && profile && repo && (
        <ProfileEditor
          key={`${repo}|${profile.updatedAt ?? ''}`}
          profile={profile}
          busy={busy}
          save={(form) => act('profile', () => api.updateBusinessProfile(repo, profile_body(form)))}
        />
      )}
    </div>
  );
}

function FundingCard({ funding }: { funding: Funding | null }) {
  if (!funding) return null;
  const c = funding.ceiling;
  return (
    <Card title="Funding">
      {c ? (
        <>
          <Meter value={c.monthlyMicros === 0 ? 0 : c.spentThisMonthMicros / c.monthlyMicros} label="This month against the global ceiling" />
          <p>
            {format_micros(c.spentThisMonthMicros, c.currency)} spent of {format_micros(c.monthlyMicros, c.currency)} this month; grants total{' '}
            {format_micros(c.grantedMonthlyMicros, c.currency)} a month.
          </p>
        </>
      ) : (
        <p>No global ceiling: set [business.autonomy] monthly_ceiling in config.toml before granting funds.</p>
      )}
      <p className="bz-muted">
        Card issuer: {funding.issuer?.label ?? 'none'}. Stored cards:{' '}
        {funding.cards.length ? funding.cards.map((k) => `${k.label} •••• ${k.last4}`).join(', ') : 'none'}.
      </p>
      {funding.notSupported.length > 0 && (
        <details>
          <summary>Not supported yet</summary>
          <ul>
            {funding.notSupported.map((x) => (
              <li key={x}>{x}</li>
            ))}
          </ul>
        </details>
      )}
    </Card>
  );
}

const PROFILE_FIELDS: readonly { key: keyof ProfileForm; label: string; rows: number }[] = [
  { key: 'name', label: 'Name', rows: 1 },
  { key: 'description', label: 'What the business is', rows: 3 },
  { key: 'audience', label: 'Audience', rows: 2 },
  { key: 'goals', label: 'Goals', rows: 3 },
  { key: 'kpis', label: 'KPIs (name: target)', rows: 3 },
  { key: 'brand', label: 'Brand', rows: 2 },
  { key: 'legal', label: 'Legal limits', rows: 2 },
  { key: 'noGo', label: 'Never do', rows: 3 },
];

function ProfileEditor({ profile, busy, save }: { profile: BusinessProfile; busy: string | null; save: (f: ProfileForm) => Promise<unknown> }) {
  const [form, setForm] = useState(() => profile_form(profile));
  useEffect(() => setForm(profile_form(profile)), [profile]);
  const refused = profile_refusals(form);
  const blocked = Object.keys(refused).length > 0;
  const uid = useId();
  return (
    <Card title="Business profile">
      <p className="bz-muted">Research and grant work read this. One goal, KPI or never-do per line.</p>
      <form
        className="bz-screen"
        style={{ padding: 0 }}
        onSubmit={(e) => {
          e.preventDefault();
          if (!blocked) void save(form);
        }}
      >
        {PROFILE_FIELDS.map((f) => {
          const refusal = refused[f.key] ?? null;
          const field = {
            value: form[f.key],
            'aria-invalid': refusal !== null,
            'aria-describedby': refusal ? `${uid}-${f.key}` : undefined,
            onChange: (e: { target: { value: string } }) => setForm({ ...form, [f.key]: e.target.value }),
          };
          return (
            <label key={f.key} className="bz-field">
              {f.label}
              {f.rows === 1 ? <input {...field} /> : <textarea rows={f.rows} {...field} />}
              <FieldRefusal id={`${uid}-${f.key}`} text={refusal} />
            </label>
          );
        })}
        <div className="bz-row">
          <Button variant="primary" type="submit" disabled={busy !== null || blocked}>
            {busy === 'profile' ? 'Saving…' : 'Save profile'}
          </Button>
        </div>
      </form>
    </Card>
  );
}
