import { STAGE_LABELS } from './stages';
import { bar_place, IDLE_LANE_TEXT, segment_text, segment_tooltip, TIMELINE_HEAD, TIMELINE_LEGEND, type Lane } from './timeline';
import { cx } from '../../ui';

export function TimelineView({ lanes }: { lanes: readonly Lane[] }) {
  return (
    <section className="timeline" aria-label={TIMELINE_HEAD}>
      <header className="timeline__head">
        <h2>{TIMELINE_HEAD}</h2>
        <ul className="timeline__legend">
          {TIMELINE_LEGEND.map((k) => (
            <li key={k} className={`stage-${k}`}>
              <span className="timeline__swatch" aria-hidden="true" />
              {STAGE_LABELS[k]}
            </li>
          ))}
        </ul>
      </header>
      {lanes.map((lane) => (
        <div key={lane.label} className="timeline__lane">
          <span className="timeline__label">{lane.label}</span>
          <div className="timeline__track" role="list" aria-label={lane.segments.length === 0 ? `${lane.label}: ${IDLE_LANE_TEXT}` : lane.label}>
            {lane.segments.map((seg, i) => {
              const place = bar_place(seg);
              return (
                <span
                  key={`${seg.taskId}:${i}`}
                  role="listitem"
                  className={cx('timeline__bar', `stage-${seg.kind}`, seg.live && 'is-live')}
                  style={{ left: `${place.left}%`, width: `${place.width}%` }}
                  title={segment_tooltip(seg)}
                  aria-label={segment_text(seg)}
                />
              );
            })}
          </div>
        </div>
      ))}
    </section>
  );
}
