import type { UsageWindow } from '../../api/records/models';
import { is_limited, window_countdown, window_headline, window_usage_text } from '../../model/claude-windows';
import { Dot, Meter } from '../../ui';
import './agents.css';

/** One Claude usage window: open or paused, its use with Vantrel's share, and when it resets. */
export function ClaudeWindowCard({ window: w, now }: { window: UsageWindow; now: number }) {
  const limited = is_limited(w);
  const foot = [window_usage_text(w), window_countdown(w, now)].filter(Boolean).join(' · ');
  return (
    <section className="cwindow" aria-label={`Claude · ${w.endpoint}`}>
      <header className="cwindow__head">
        <Dot tone={limited ? 'warning' : 'success'} label={limited ? 'limited' : 'open'} />
        <span className="cwindow__name">{`Claude · ${w.endpoint}`}</span>
        <span className="cwindow__state">{window_headline(w)}</span>
      </header>
      {w.utilization !== null ? (
        <Meter value={w.utilization} highlight={w.vantrelShare} label={`Claude · ${w.endpoint} use`} tone={limited ? 'warning' : 'accent'} />
      ) : (
        <p className="cwindow__muted">No usage reported yet.</p>
      )}
      {foot && <p className="cwindow__muted">{foot}</p>}
    </section>
  );
}
