import type { HTMLAttributes } from 'react';

import { cx } from './class-names';
import { SeparatedName } from './separated-name';

export type Tone = 'neutral' | 'info' | 'success' | 'warning' | 'danger' | 'accent';

export interface BadgeProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: Tone;
}

export function Badge({ tone = 'neutral', className, ...rest }: BadgeProps) {
  return <span {...rest} className={cx('v-badge', `v-badge--${tone}`, className)} />;
}

export type ModelKind = 'local' | 'claude' | 'codex' | 'other';

const KIND_LABELS: Record<ModelKind, string> = { local: 'local', claude: 'Claude', codex: 'ChatGPT', other: 'other' };

export interface ModelBadgeProps {
  kind: ModelKind;
  model?: string | null;
  compact?: boolean;
  className?: string;
}

export function ModelBadge({ kind, model, compact = false, className }: ModelBadgeProps) {
  const label = KIND_LABELS[kind];
  const named = model !== undefined && model !== null && model !== '';
  return (
    <span
      className={cx('v-badge', 'v-model', `v-model--${kind}`, className)}
      title={named ? `${label} model: ${model}` : `${label} model`}
      aria-label={named ? `${label} model ${model}` : `${label} model`}
    >
      <span className="v-model__kind">{label}</span>
      {!compact && named && <span className="v-model__name"><SeparatedName name={model} /></span>}
    </span>
  );
}

export interface DotProps {
  tone: Exclude<Tone, 'neutral'>;
  label?: string;
  className?: string;
}

export function Dot({ tone, label, className }: DotProps) {
  const a11y = label ? { role: 'img', 'aria-label': label } : { 'aria-hidden': true };
  return <span {...a11y} className={cx('v-dot', `v-dot--${tone}`, className)} />;
}
