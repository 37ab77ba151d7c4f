import { useMemo } from 'react';
import { crew_phase, crew_report, offers_comparison } from '../../model/crew/progress';
import { duration, money } from '../../model/format';
import { MemberAvatar } from '../../ui';
import { lead_face, useCrewRoster } from './crew-lead';
import type { CrewReportProps } from './crew-seams';
import './crew.css';

const time_text = (ms: number | null) => (ms === null ? '—' : duration(ms));
const word = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** What each helper did, and the run's totals, once the crew is ready or done. */
export function CrewReport({ plan, task, detail, events, lead, now }: CrewReportProps) {
  const phase = crew_phase(task);
  const shown = offers_comparison(plan, phase);
  const report = useMemo(() => (shown ? crew_report({ plan, task, detail, events, now }) : null), [shown, plan, task, detail, events, now]);
  const roster = useCrewRoster(plan, task);
  const face = lead_face(lead, plan);
  if (!report) return null;
  const { totals } = report;
  const tiles: [string, string][] = [
    [money(totals.costUsd), totals.budgetUsd !== null ? `of ${money(totals.budgetUsd)} budget` : 'spent'],
    ...(totals.localShare !== null ? [[`${Math.round(totals.localShare * 100)}%`, 'of tokens on local models'] as [string, string]] : []),
    [String(totals.claudeCalls), word(totals.claudeCalls, 'Claude call', 'Claude calls')],
    [String(totals.conflicts), word(totals.conflicts, 'conflict', 'conflicts')],
    [String(totals.files), `${word(totals.files, 'file', 'files')} changed`],
  ];
  return (
    <section className="crew-report" aria-label="What each helper did">
      <h3 className="crew-report__title">What each helper did</h3>
      <p className="crew-report__summary">
        <strong>{`${face.name}:`}</strong> {report.summary}
      </p>
      <div className="crew-report__scroll">
        <table className="crew-report__table">
          <thead>
            <tr>
              {['Helper', 'Did', 'Checks', 'Model', 'Time', 'Cost'].map((c) => (
                <th key={c} scope="col">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {report.rows.map((r) => {
              const h = r.helper as typeof r.helper & { title?: string };
              return (
                <tr key={h.id}>
                  <th scope="row">
                    <span className="crew-report__who">
                      <MemberAvatar name={h.name} skin={roster.helpers.find((x) => x.id === h.id)?.colour} size={16} />
                      <span>{h.name}</span>
                    </span>
                    {h.title && <span className="crew-muted crew-report__job">{h.title}</span>}
                  </th>
                  <td>{r.did}</td>
                  <td className={`crew-tone--${r.ok ? 'success' : 'warning'}`}>{r.checks}</td>
                  <td>{r.model ?? '—'}</td>
                  <td>{time_text(r.timeMs)}</td>
                  <td>{money(r.costUsd)}</td>
                </tr>
              );
            })}
            <tr className="crew-report__lead">
              <th scope="row">
                <span className="crew-report__who">
                  <MemberAvatar name={face.name} skin={face.colour} size={16} />
                  <span>{face.name}</span>
                </span>
                <span className="crew-muted crew-report__job">lead</span>
              </th>
              <td>Planned, merged, checked and had it reviewed.</td>
              <td className={task.state === 'failed' ? undefined : 'crew-tone--success'}>{task.state === 'failed' ? '—' : '✓ all checks'}</td>
              <td>{report.lead.models.length > 0 ? report.lead.models.join(' + ') : '—'}</td>
              <td>{time_text(report.lead.timeMs)}</td>
              <td>{money(report.lead.costUsd)}</td>
            </tr>
          </tbody>
        </table>
      </div>
      <ul className="crew-report__tiles">
        {tiles.map(([value, label]) => (
          <li key={label} className="crew-tile">
            <span className="crew-tile__value">{value}</span> <span className="crew-tile__label">{label}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
