import { BYPASS_GLYPH, BYPASS_NAME, BYPASS_TOOLTIP } from '../model/approval-notices';
import { cx } from './class-names';
import { Glyph } from './surfaces';
import './bypass-chip.css';

export interface BypassChipProps {
  className?: string;
}

/** Marks an agent card or session head whose session bypasses permission asks. */
export function BypassChip({ className }: BypassChipProps) {
  return (
    <span className={cx('v-badge', 'v-badge--warning', 'v-bypass-chip', className)} title={BYPASS_TOOLTIP} aria-label={BYPASS_TOOLTIP}>
      <Glyph text={BYPASS_GLYPH} /> {BYPASS_NAME}
    </span>
  );
}
