import { useState } from 'react';

import type { Endpoint, Qualification } from '../../api/records/models';
import type { ModelProfiles } from '../../api/records/routing-models';
import { duration, relative_time } from '../../model/format';
import { ref_kind, split_ref } from '../../model/model-refs';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Card, Meter, ModelBadge } from '../../ui';
import { FIT, gb, latest_run, score_tone, TIER_WORDS, tier_tone } from './model-texts';
import { ErrorLine } from '../../ui/error-line';

type Profile = ModelProfiles['profiles'][number];
type Report = NonNullable<Qualification['report']>;
type Rate = Report['json'];

export function score_rows(r: Report): { label: string; rate: Rate }[] {
  const rows: { label: string; rate: Rate; optional?: boolean }[] = [
    { label: 'Tool calls (native)', rate: r.nativeToolCalls },
    { label: 'Tool calls (recovered from text)', rate: r.recoveredToolCalls },
    { label: 'Tool calls (JSON schema)', rate: r.constrainedToolCalls, optional: true },
    { label: 'Tool calls (prompted XML)', rate: r.promptedToolCalls, optional: true },
    { label: 'JSON format', rate: r.json },
    { label: 'Edits: search/replace', rate: r.editFormats.searchReplace },
    { label: 'Edits: unified diff', rate: r.editFormats.unifiedDiff },
    { label: 'Edits: whole file', rate: r.editFormats.wholeFile },
  ];
  return rows.filter((x) => !x.optional || x.rate.trials > 0);
}

const pct = (rate: number) => `${Math.round(rate * 100)}%`;

export function SelfTests({ refs, runs, profiles, endpoints, now }: {
  refs: readonly string[];
  runs: readonly Qualification[];
  profiles: readonly Profile[];
  endpoints: readonly Endpoint[];
  now: number;
}) {
  return (
    <Card title="Self-tests" className="models-selftests">
      <p className="models-muted">Tool calls, JSON, edit formats, speed and usable context per local model</p>
      {refs.length === 0 ? (
        <p className="models-muted">No local models found on the configured endpoints.</p>
      ) : (
        <div className="models-selftests__grid">
          {refs.map((ref) => (
            <SelfTest key={ref} refName={ref} run={latest_run(runs, ref)} profile={profiles.find((p) => p.ref === ref)} endpoints={endpoints} now={now} />
          ))}
        </div>
      )}
    </Card>
  );
}

function SelfTest({ refName, run, profile, endpoints, now }: {
  refName: string;
  run: Qualification | null;
  profile: Profile | undefined;
  endpoints: readonly Endpoint[];
  now: number;
}) {
  const store = useVantrelStore();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = run?.state === 'running';
  const start = async () => {
    setBusy(true);
    setError(null);
    try {
      await store.qualify(refName);
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };
  const { model } = split_ref(refName);
  return (
    <section className="models-selftest" aria-label={`Self-test of ${refName}`}>
      <header className="models-selftest__head">
        <ModelBadge kind={ref_kind(refName, endpoints)} model={refName} />
        <Button size="sm" disabled={busy || running} onClick={() => void start()} aria-label={`Run self-test of ${model}`}>
          {running || busy ? 'Running…' : 'Run self-test'}
        </Button>
      </header>
      <ErrorLine error={error} className="models-error" />
      <SelfTestBody run={run} profile={profile} now={now} />
    </section>
  );
}

function SelfTestBody({ run, profile, now }: { run: Qualification | null; profile: Profile | undefined; now: number }) {
  if (!run) return <p className="models-muted">Not tested yet. A self-test takes a few minutes.</p>;
  if (run.state === 'running') return <p>Testing tool calls, JSON, edit formats, speed and context… started {relative_time(run.startedAt, now)}.</p>;
  if (run.state === 'failed' || !run.report) return <p className="models-error">Self-test failed{run.error ? `: ${run.error}` : ''}</p>;
  const r = run.report;
  const context = r.contextUnansweredAt
    ? `at least ${r.contextTokens} tokens (the server stopped answering at ${r.contextUnansweredAt})`
    : `${r.contextTokens} tokens`;
  return (
    <div className="models-selftest__body">
      {profile && (
        <p className="models-selftest__tier">
          <Badge tone={tier_tone(profile.tier)} title={profile.tierReasons.join('; ')}>
            {profile.tier} · {TIER_WORDS[profile.tier]}
          </Badge>{' '}
          {profile.bestRoles.length ? `Best at ${profile.bestRoles.map((x) => x.replace(/_/g, ' ')).join(', ')}` : 'Not a strong fit for any role yet'}
          {profile.fit && (
            <>
              {' '}
              <Badge tone={FIT[profile.fit.verdict].tone}>{FIT[profile.fit.verdict].label}</Badge> needs {gb(profile.fit.totalGb)} on its host
            </>
          )}
        </p>
      )}
      {profile && profile.tierReasons.length > 0 && <p className="models-muted models-small">{profile.tierReasons.join('; ')}</p>}
      <dl className="models-scores">
        {score_rows(r).map(({ label, rate }) => (
          <div key={label} className="models-score">
            <dt>{label}</dt>
            <dd>
              {rate.trials > 0 ? (
                <>
                  <Meter value={rate.rate} label={label} tone={score_tone(rate.rate)} />
                  <span className="models-small">
                    {pct(rate.rate)} ({Math.round(rate.rate * rate.trials)}/{rate.trials})
                  </span>
                </>
              ) : (
                <span className="models-muted models-small">not tried</span>
              )}
            </dd>
          </div>
        ))}
      </dl>
      <dl className="models-facts">
        <div><dt>Speed</dt><dd>{r.tokensPerSecond === null ? 'not reported' : `${r.tokensPerSecond.toFixed(1)} tokens/s`}</dd></div>
        <div><dt>Usable context</dt><dd>{context}</dd></div>
        <div><dt>Tested</dt><dd>{relative_time(run.endedAt ?? run.startedAt, now)} · took {duration(r.durationMs)}</dd></div>
      </dl>
      {r.notes.length > 0 && (
        <ul className="models-small">
          {r.notes.map((n) => (
            <li key={n}>{n}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
