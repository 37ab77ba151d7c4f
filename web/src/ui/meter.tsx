import { cx } from './class-names';

export interface MeterProps {
  /** 0..1; shown clamped, reported as given. */
  value: number;
  highlight?: number;
  label: string;
  tone?: 'accent' | 'warning' | 'danger';
  className?: string;
}

const unit = (x: number) => Math.min(1, Math.max(0, x));
const percent = (x: number) => `${unit(x) * 100}%`;

export function Meter({ value, highlight = 0, label, tone = 'accent', className }: MeterProps) {
  return (
    <div
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(100 * value)}
      className={cx('v-meter', `v-meter--${tone}`, className)}
    >
      <div className="v-meter__fill" style={{ width: percent(value) }} />
      {highlight > 0 && <div className="v-meter__highlight" style={{ width: percent(Math.min(value, highlight)) }} />}
    </div>
  );
}
