import { useState } from 'react';

import type { Recommendations } from '../../api/records/routing-models';
import { role_label } from '../../model/model-refs';
import { useKeyedQuery } from '../../store/keyed-query';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Button, Card } from '../../ui';
import { ModelDownload } from './model-download';
import { FIT, gb, TIER_WORDS, tier_tone } from './model-texts';
import { ErrorLine } from '../../ui/error-line';
// Also drawn in the settings and the setup guide, which do not load the models screen.
import './models.css';

type Machine = Recommendations['hardware'];
type Candidate = Recommendations['candidates'][number];

const spaced = (role: string) => role.replace(/_/g, ' ');

export function host_lines(m: Machine): string[] {
  const lines: string[] = [];
  for (const g of m.gpus) {
    const memory =
      g.vendor === 'apple'
        ? 'unified memory'
        : g.vramGb === null
          ? 'memory unknown'
          : `${gb(g.vramGb)}${g.vramFreeGb === null ? '' : ` (${gb(g.vramFreeGb)} free)`}`;
    lines.push(`${g.name} · ${memory}`);
  }
  if (m.gpus.length === 0) lines.push(m.budget.kind === 'cpu' ? 'No GPU found' : 'GPU as set in config.toml');
  let cpu = m.cpu.model ?? 'CPU';
  if (m.cpu.threads !== null) cpu += ` · ${m.cpu.threads} threads`;
  if (m.ramGb !== null) cpu += ` · ${gb(m.ramGb)} RAM`;
  lines.push(cpu);
  return lines;
}

export function budget_line(m: Machine): string {
  const b = m.budget;
  if (b.gb === null || b.kind === 'unknown') return 'Memory for models is not known';
  const kind = b.kind === 'gpu' ? 'GPU memory' : b.kind === 'unified' ? 'unified memory' : 'RAM';
  let line = `${gb(b.gb)} of ${kind} for models`;
  if (b.bandwidthGbs !== null) line += ` at about ${Math.round(b.bandwidthGbs)} GB/s${b.bandwidthBasis === 'override' ? ' (set by you)' : ' (assumed)'}`;
  return line;
}

const floors_text = (f: Recommendations['floors']) =>
  `· at least ${f.minBitsPerWeight}-bit, ${f.minTokensPerSecond} tokens/s, ${Math.round(f.minContextTokens / 1024)}K context`;

export interface HardwareAdviceProps {
  compact?: boolean;
  onApplied?: () => void;
}

/** This machine's (or an endpoint host's) hardware and the catalogue models that fit it. */
export function HardwareAdvice({ compact = false, onApplied }: HardwareAdviceProps) {
  const store = useVantrelStore();
  const endpoints = useStoreSelector((s) => s.endpoints);
  const [target, setTarget] = useState('');
  const [reading, setReading] = useState(false);
  const [readError, setReadError] = useState<string | null>(null);
  const [all, setAll] = useState(false);
  const advice = useKeyedQuery(`advice:${target}`, async (s) => s.api.getRecommendations(target || undefined));
  const hosts = endpoints.filter((e) => !e.name.startsWith('claude'));

  const detect = async () => {
    setReading(true);
    setReadError(null);
    try {
      await store.api.getHardware(true);
      advice.reload();
    } catch (e) {
      setReadError(error_message(e));
    } finally {
      setReading(false);
    }
  };

  const r = advice.data;
  return (
    <Card
      className="models-advice"
      title={compact ? 'What this machine can run' : 'Hardware and recommended models'}
      actions={
        !compact && (
          <>
            <label className="models-inline">
              <span className="v-sr-only">Host</span>
              <select aria-label="Host" value={target} onChange={(e) => setTarget(e.target.value)}>
                <option value="">This machine</option>
                {hosts.map((e) => (
                  <option key={e.name} value={e.name}>
                    Host of {e.name}
                  </option>
                ))}
              </select>
            </label>
            <Button size="sm" disabled={reading} onClick={() => void detect()}>
              {reading ? 'Reading…' : 'Detect again'}
            </Button>
          </>
        )
      }
    >
      <p className="models-muted">GPU, memory and the models that fit</p>
      <ErrorLine error={readError} className="models-error" />
      {!r && advice.loading && <p className="models-muted">Reading the hardware</p>}
      {!r && advice.error && <ErrorLine error={`Could not read the hardware: ${advice.error}`} className="models-error" />}
      {r && (
        <>
          <ul className="models-host">
            {host_lines(r.hardware).map((l) => (
              <li key={l}>{l}</li>
            ))}
            <li>{budget_line(r.hardware)}</li>
            {r.hardware.notes.map((n) => (
              <li key={n} className="models-muted">{n}</li>
            ))}
          </ul>
          {r.upgradeHint && <p className="models-warning">{r.upgradeHint}</p>}
          {!compact && <SuggestedRoles advice={r} onApplied={onApplied} />}
          <Candidates advice={r} compact={compact} all={all} onAll={() => setAll(true)} onDownloaded={advice.reload} />
          <p className="models-muted models-small">
            Nothing is downloaded unless you press Download (Ollama pulls the model, with progress you can cancel) or run the command
            yourself; the model then appears here. Catalogue reviewed {r.catalogueUpdated}; speeds are estimates until the self-test
            measures them.
          </p>
        </>
      )}
    </Card>
  );
}

function Candidates({ advice, compact, all, onAll, onDownloaded }: {
  advice: Recommendations;
  compact: boolean;
  all: boolean;
  onAll: () => void;
  onDownloaded: () => void;
}) {
  const good = advice.candidates.filter((c) => c.meetsFloors);
  let shown: Candidate[] = advice.candidates;
  let more: React.ReactNode = null;
  if (compact && !all) {
    shown = good.slice(0, 3);
    more =
      good.length === 0 ? (
        <Button size="sm" variant="ghost" onClick={onAll}>Show what does not fit, and why</Button>
      ) : (
        <Button size="sm" variant="ghost" onClick={onAll}>Show all {advice.candidates.length} models</Button>
      );
  }
  return (
    <div className="models-candidates">
      <h4 className="models-subhead">
        {compact ? 'Good fits' : 'Models for this host'} <span className="models-muted">{floors_text(advice.floors)}</span>
      </h4>
      {shown.length > 0 && (
        <table className="models-table">
          <thead>
            <tr><th>Model</th><th>Fit</th><th>Speed</th><th>Tier</th><th>Notes</th></tr>
          </thead>
          <tbody>
            {shown.map((c) => (
              <CandidateRow key={c.id} c={c} endpoint={advice.endpoint} onDownloaded={onDownloaded} />
            ))}
          </tbody>
        </table>
      )}
      {more}
    </div>
  );
}

function CandidateRow({ c, endpoint, onDownloaded }: { c: Candidate; endpoint: string | null; onDownloaded: () => void }) {
  const fit = FIT[c.fit.verdict];
  const command = c.ollamaTag ? `ollama pull ${c.ollamaTag}` : c.huggingFace ? `${c.huggingFace} (${c.quantisation})` : null;
  const offer = !c.installedAs && command && c.fit.verdict !== 'wont_fit';
  const speedTitle = c.fit.speedBasis === 'measured' ? 'Measured by the self-test' : 'Estimated from memory bandwidth';
  return (
    <tr className={c.meetsFloors ? undefined : 'is-below'}>
      <td>
        <strong>{c.name}</strong>
        <div className="models-muted models-small">
          {c.quantisation} · {gb(c.sizeGb)}
          {c.activeParametersB < c.parametersB && ` · ${Number(c.activeParametersB.toFixed(1))}B active`}
        </div>
      </td>
      <td>
        <Badge tone={fit.tone}>{fit.label}</Badge> <span className="models-small">{gb(c.fit.totalGb)}</span>
      </td>
      <td title={speedTitle}>{c.fit.tokensPerSecond === null ? '–' : `~${Math.round(c.fit.tokensPerSecond)} tok/s`}</td>
      <td>
        <Badge tone={tier_tone(c.expectedTier)} title={`Expected ${c.expectedTier}: ${TIER_WORDS[c.expectedTier]} (the self-test measures it)`}>
          ~{c.expectedTier}
        </Badge>
      </td>
      <td className="models-notes">
        {!c.meetsFloors && <Badge tone="warning">below the floors</Badge>}
        {c.recommendedFor.length > 0 && <span>Recommended: {c.recommendedFor.map(spaced).join(', ')}. </span>}
        {c.installedAs && <span>Already served as {c.installedAs}. </span>}
        {c.why.map((w) => (
          <span key={w}>{w}. </span>
        ))}
        {offer && (
          <div className="models-offer">
            {c.ollamaTag && <ModelDownload tag={c.ollamaTag} endpoint={endpoint} name={c.name} onDone={onDownloaded} />}
            <code>{command}</code>
            <Button size="sm" variant="ghost" aria-label={`Copy ${command}`} onClick={() => void navigator.clipboard?.writeText(command)}>
              Copy
            </Button>
          </div>
        )}
      </td>
    </tr>
  );
}

function SuggestedRoles({ advice, onApplied }: { advice: Recommendations; onApplied?: (() => void) | undefined }) {
  const store = useVantrelStore();
  const rows = advice.assignment;
  const [checked, setChecked] = useState<Record<string, boolean>>(() => Object.fromEntries(rows.filter((r) => r.ref).map((r) => [r.role, true])));
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<string[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  if (rows.length === 0) return null;
  const picks = rows.filter((r) => r.ref && checked[r.role]).map((r) => ({ role: r.role, ref: r.ref! }));
  const name = (candidate: string | null) => advice.candidates.find((c) => c.id === candidate)?.name ?? candidate ?? '';

  const apply = async () => {
    setBusy(true);
    setError(null);
    try {
      const a = await store.api.applySuggestedRoles(picks);
      const lines = [a.applied.length ? `Set ${a.applied.map((x) => role_label(x.role)).join(', ')}.` : 'Nothing changed.'];
      if (a.skipped.length) lines.push(`Left alone: ${a.skipped.map((s) => `${role_label(s.role)} ${s.reason}`).join('; ')}.`);
      if (a.restartRequired) lines.push('Restart the Supervisor to use them.');
      setOutcome(lines);
      onApplied?.();
    } catch (e) {
      setError(error_message(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="models-suggested">
      <h4 className="models-subhead">Suggested role assignment</h4>
      <table className="models-table">
        <thead>
          <tr><th>Role</th><th>Suggested</th><th>Why</th></tr>
        </thead>
        <tbody>
          {rows.map((r) => (
            <tr key={r.role}>
              <td>
                {r.ref ? (
                  <label className="models-inline">
                    <input type="checkbox" checked={!!checked[r.role]} onChange={(e) => setChecked((c) => ({ ...c, [r.role]: e.target.checked }))} />
                    {role_label(r.role)}
                  </label>
                ) : (
                  role_label(r.role)
                )}
              </td>
              <td>
                {r.ref === 'claude' || (r.candidate === null && r.ref?.startsWith('claude')) ? 'Claude' : name(r.candidate)}
                {!r.ref && <Badge tone="warning"> not installed</Badge>}
              </td>
              <td>{r.why}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <Button size="sm" disabled={busy || picks.length === 0} onClick={() => void apply()}>
        {busy ? 'Applying…' : 'Use these for roles that have no model'}
      </Button>
      {outcome && <p role="status">{outcome.join(' ')}</p>}
      <ErrorLine error={error} className="models-error" />
      <p className="models-muted models-small">
        Only roles without a model change; what you configured stays. Models marked not installed must be pulled first.
      </p>
    </div>
  );
}
