import { useState } from 'react';
import { action_label, action_reply, checks_card, type CardReport, type CheckAction, type CheckRow, type ChecksCard as Card } from './check-card';
import type { CheckOutcome } from '../../model/checks';
import { check_duration } from '../../model/checks';
import { clip } from '../../model/format';
import { useThreadActions } from './slots';

const OUTCOMES: Readonly<Record<CheckOutcome, { mark: string; label: string; tone: string }>> = {
  passed: { mark: '✓', label: 'passed', tone: 'success' },
  failed: { mark: '✗', label: 'failed', tone: 'danger' },
  timed_out: { mark: '✗', label: 'timed out', tone: 'danger' },
  skipped: { mark: '–', label: 'skipped', tone: 'neutral' },
  could_not_run: { mark: '!', label: 'could not run', tone: 'warning' },
};

/** The checks report an artifact holds, or null when its text is not one. */
export function parse_checks_report(text: string): CardReport | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const r = value as { results?: unknown; passed?: unknown };
  if (!Array.isArray(r.results) || typeof r.passed !== 'boolean') return null;
  const ok = r.results.every(
    (x: unknown) => x && typeof x === 'object' && typeof (x as { name?: unknown }).name === 'string' && typeof (x as { command?: unknown }).command === 'string',
  );
  if (!ok) return null;
  const results = r.results.map((x: Record<string, unknown>) => ({
    output: '',
    durationMs: 0,
    exitCode: null,
    passed: false,
    timedOut: false,
    ...x,
  }));
  return { ...(value as CardReport), results } as unknown as CardReport;
}

function Row({ row }: { row: CheckRow }) {
  const o = OUTCOMES[row.outcome];
  const [full, setFull] = useState(false);
  const meta = [o.label, row.outcome !== 'passed' && row.exitCode !== null ? `exit ${row.exitCode}` : null, check_duration(row.durationMs)]
    .filter(Boolean)
    .join(' · ');
  const showOutput = row.outcome !== 'skipped' && !(row.outcome === 'could_not_run' && row.reason);
  const whole = row.fullOutput ?? row.outputTail.join('\n');
  const longer = row.fullOutput !== null && row.fullOutput.split('\n').length > row.outputTail.length;
  return (
    <details className={`check tone-${o.tone}`} open={row.outcome !== 'passed' && row.outcome !== 'skipped'}>
      <summary>
        <span className="check__mark" aria-hidden>{o.mark}</span>
        <span className="v-sr-only">{`${o.label} `}</span>
        <span className="check__name">{row.name}</span> <code className="check__cmd">{clip(row.command, 70)}</code>
        <span className="check__meta">{meta}</span>
      </summary>
      {row.reason && <p className="check__reason">{row.reason}</p>}
      {showOutput && whole !== '' && <pre className="check__out">{full ? whole : row.outputTail.join('\n')}</pre>}
      {showOutput && longer && (
        <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={() => setFull((f) => !f)}>
          {full ? 'Show less' : 'Show full output'}
        </button>
      )}
      {row.next && <p className="check__next">{row.next}</p>}
    </details>
  );
}

const OFFERED: readonly CheckAction[] = ['carry_on', 'install', 'stop'];

export function ChecksCard({ card, onAction }: { card: Card; onAction?: (action: CheckAction) => void }) {
  return (
    <section className={`checks tone-${card.tone}`} aria-label={card.summary}>
      <h4 className="checks__summary">{card.summary}</h4>
      {card.headline && <p className="checks__headline">{card.headline}</p>}
      {card.advice && <p className="checks__advice">{card.advice}</p>}
      {card.rows.map((r) => (
        <Row key={r.id} row={r} />
      ))}
      {onAction && card.actions.length > 0 && (
        <div className="checks__actions">
          {card.actions.map((a) => (
            <button key={a} type="button" className={`v-btn v-btn--sm ${a === 'carry_on' ? 'v-btn--primary' : 'v-btn--secondary'}`} onClick={() => onAction(a)}>
              {action_label(a, card)}
            </button>
          ))}
        </div>
      )}
    </section>
  );
}

/** A gates artifact as a checks card, with only the actions this thread can carry out. */
export function GatesCard({ text, taskId }: { text: string; taskId: string }) {
  const actions = useThreadActions();
  const report = parse_checks_report(text);
  if (!report) return <pre className="checks checks--raw">{text}</pre>;
  const possible = OFFERED.filter((a) => (a === 'stop' ? Boolean(actions?.stop) : Boolean(actions?.reply)));
  const card = checks_card(report, possible);
  const act = (a: CheckAction) => {
    if (a === 'stop') actions?.stop?.(taskId);
    else actions?.reply?.(action_reply(a, card));
  };
  return <ChecksCard card={card} onAction={act} />;
}
