import { useEffect, useState } from 'react';

import type { Endpoint, ImageSight, Qualification, ThinkingCheck } from '../../api/records/models';
import type { ModelProfiles } from '../../api/records/routing-models';
import { relative_time } from '../../model/format';
import { endpoint_kind } from '../../model/model-refs';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Dot, ModelBadge } from '../../ui';
import { latest_run, self_test_line, sight_text, thinking_choices, thinking_text, tier_tone, type Choice } from './model-texts';
import { ErrorLine } from '../../ui/error-line';

type Profile = ModelProfiles['profiles'][number];

const CHOICE_LABELS: Readonly<Record<Choice, string>> = { off: 'Off', normal: 'Normal', deep: 'Deep' };

export interface EndpointCardsProps {
  endpoints: readonly Endpoint[];
  profiles: readonly Profile[];
  runs: readonly Qualification[];
  now: number;
}

/** Every model server with what each of its models can do. */
export function EndpointCards({ endpoints, profiles, runs, now }: EndpointCardsProps) {
  const store = useVantrelStore();
  const [sight, setSight] = useState<Record<string, ImageSight>>({});
  const [thinking, setThinking] = useState<Record<string, ThinkingCheck>>({});
  const names = endpoints.map((e) => e.name).join(',');

  useEffect(() => {
    let live = true;
    // A failed read leaves the answers "not checked yet".
    store.api.listImageSight().then(
      ({ models: list }) => live && setSight(Object.fromEntries(list.map((s) => [s.ref, s]))),
      () => {},
    );
    store.api.listThinkingChecks().then(
      ({ models: list }) => live && setThinking(Object.fromEntries(list.map((t) => [t.ref, t]))),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [names, store]);

  if (endpoints.length === 0) {
    return (
      <p className="models-muted">
        No endpoints configured. Add a model above, an <code>[[endpoints]]</code> entry to <code>config.toml</code>, or run{' '}
        <code>vantrel endpoints add</code>.
      </p>
    );
  }
  return (
    <ul className="models-endpoints">
      {endpoints.map((e) => {
        const tone = e.health === null ? null : e.health.ok ? 'success' : 'danger';
        return (
          <li key={e.name} className="models-endpoint" aria-label={`Endpoint ${e.name}`}>
            <div className="models-endpoint__head">
              {tone ? <Dot tone={tone} label={tone === 'success' ? 'healthy' : 'down'} /> : <span className="models-dot-neutral" role="img" aria-label="unchecked" />}
              <strong>{e.name}</strong>
              <ModelBadge kind={endpoint_kind(e)} compact />
              <span className="models-muted models-small">{e.health ? `${Math.round(e.health.latencyMs)} ms` : 'unchecked'}</span>
            </div>
            <div className="models-muted models-small models-url">{e.baseUrl}</div>
            {e.health && !e.health.ok && e.health.error && <p className="models-error">{e.health.error}</p>}
            <ul className="models-endpoint__models">
              {(e.health?.models ?? []).map((m) => {
                const ref = `${e.name}:${m}`;
                return (
                  <EndpointModel
                    key={ref}
                    refName={ref}
                    model={m}
                    profile={profiles.find((p) => p.ref === ref)}
                    run={latest_run(runs, ref)}
                    sight={sight[ref]}
                    thinking={thinking[ref]}
                    onSight={(s) => setSight((x) => ({ ...x, [ref]: s }))}
                    onThinking={(t) => setThinking((x) => ({ ...x, [ref]: t }))}
                  />
                );
              })}
            </ul>
            <div className="models-endpoint__foot models-small models-muted">
              {e.style}
              {e.health && ` · checked ${relative_time(e.health.checkedAt, now)}`}
              {e.tags.map((t) => (
                <Badge key={t}>{t}</Badge>
              ))}
            </div>
          </li>
        );
      })}
    </ul>
  );
}

function EndpointModel(props: {
  refName: string;
  model: string;
  profile: Profile | undefined;
  run: Qualification | null;
  sight: ImageSight | undefined;
  thinking: ThinkingCheck | undefined;
  onSight: (s: ImageSight) => void;
  onThinking: (t: ThinkingCheck) => void;
}) {
  const { refName, model, profile, run, sight, thinking } = props;
  const store = useVantrelStore();
  const [busy, setBusy] = useState<'sight' | 'thinking' | 'starts' | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run_action = async (what: 'sight' | 'thinking' | 'starts', act: () => Promise<void>) => {
    setBusy(what);
    setError(null);
    try {
      await act();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(null);
    }
  };
  const choices = thinking_choices(thinking);
  const starts = thinking?.starts ?? 'normal';
  const tierTitle = profile ? `${profile.basis === 'measured' ? 'Measured' : 'Expected'}: ${profile.tierReasons.join('; ')}` : undefined;
  return (
    <li className="models-model">
      <div className="models-model__head">
        <span className="models-model__name">{model}</span>
        {profile && (
          <Badge tone={tier_tone(profile.tier)} title={tierTitle}>
            {profile.basis === 'measured' ? profile.tier : `~${profile.tier}`}
          </Badge>
        )}
        <span className="models-small models-muted">{self_test_line(run)}</span>
      </div>
      <div className="models-model__facts models-small">
        <span>
          {sight_text(sight)}
          {(!sight || sight.source === 'check' || sight.source === null) && (
            <Button size="sm" variant="ghost" disabled={busy === 'sight'} aria-label={`Check whether ${model} sees images`}
              onClick={() => void run_action('sight', async () => props.onSight(await store.api.checkImageSight(refName)))}>
              {busy === 'sight' ? 'Checking…' : 'Check'}
            </Button>
          )}
        </span>
        <span>
          {thinking_text(thinking)}
          <Button size="sm" variant="ghost" disabled={busy === 'thinking'} aria-label={`Check how ${model} thinks`}
            onClick={() => void run_action('thinking', async () => props.onThinking(await store.api.checkThinking(refName)))}>
            {busy === 'thinking' ? 'Checking…' : 'Check'}
          </Button>
        </span>
        {choices.length > 0 && (
          <label className="models-inline">
            Starts on
            <select
              aria-label={`${model} starts on`}
              value={choices.includes(starts) ? starts : 'normal'}
              disabled={busy === 'starts'}
              onChange={(e) => {
                const choice = e.target.value as Choice;
                void run_action('starts', async () => {
                  await store.setChatModelThinking({ ref: refName, choice });
                  props.onThinking({ ...(thinking ?? { ref: refName, thinks: null, offWorks: null, detail: null, checkedAt: null, source: null }), starts: choice });
                });
              }}
            >
              {choices.map((c) => (
                <option key={c} value={c}>
                  {CHOICE_LABELS[c]}
                </option>
              ))}
            </select>
          </label>
        )}
      </div>
      <ErrorLine error={error} className="models-error" />
    </li>
  );
}
