import type { CSSProperties, ReactNode } from 'react';

import { cx } from './class-names';

export interface CardProps {
  title?: ReactNode;
  actions?: ReactNode;
  tone?: 'default' | 'accent' | 'danger';
  className?: string;
  id?: string;
  children?: ReactNode;
}

export function Card({ title, actions, tone = 'default', className, id, children }: CardProps) {
  return (
    <section id={id} className={cx('v-card', tone !== 'default' && `v-card--${tone}`, className)}>
      {(title || actions) && (
        <header className="v-card__header">
          {title && <h3 className="v-card__title">{title}</h3>}
          {actions && <div className="v-card__actions">{actions}</div>}
        </header>
      )}
      {children}
    </section>
  );
}

export interface EmptyStateProps {
  title?: ReactNode;
  body?: ReactNode;
  action?: ReactNode;
  art?: ReactNode;
  className?: string;
}

export function EmptyState({ title, body, action, art, className }: EmptyStateProps) {
  return (
    <div className={cx('v-empty', className)}>
      {art && <div className="v-empty__art">{art}</div>}
      {title && <p className="v-empty__title">{title}</p>}
      {body && <div className="v-empty__body">{body}</div>}
      {action && <div className="v-empty__action">{action}</div>}
    </div>
  );
}

export function Kbd({ children }: { children?: ReactNode }) {
  return <kbd className="v-kbd">{children}</kbd>;
}

export interface StatProps {
  label: string;
  value?: ReactNode;
  detail?: ReactNode;
  children?: ReactNode;
  className?: string;
}

export function Stat({ label, value, detail, children, className }: StatProps) {
  return (
    <div role="group" aria-label={label} className={cx('v-stat', className)}>
      <span className="v-stat__label">{label}</span>
      <span className="v-stat__value">{value}</span>
      {detail && <span className="v-stat__detail">{detail}</span>}
      {children}
    </div>
  );
}

// Symbols the page draws itself: few Linux fonts have them (none of Debian's defaults), and a
// missing-glyph box stood in their place. The characters stay in the text for copying.
const DRAWN: Readonly<Record<string, string>> = { '⎿': 'branch', '⏵': 'play', '⏸': 'pause', '📎': 'clip', '⫴': 'lanes' };

/** A symbol glyph, one character or the same one repeated ("⏵⏵⏵"). */
export function Glyph({ text }: { text: string }) {
  const chars = [...text];
  const shape = DRAWN[chars[0] ?? ''];
  if (!shape || chars.some((c) => c !== chars[0])) return <span aria-hidden="true">{text}</span>;
  return (
    <span className="v-glyph" data-glyph={shape} style={{ '--v-glyph-n': chars.length } as CSSProperties} aria-hidden="true">
      {text}
    </span>
  );
}

/** A text whose drawn symbols are painted by the page (see `Glyph`); the rest stays plain text. */
export function GlyphText({ text }: { text: string }) {
  const parts: ReactNode[] = [];
  let plain = '';
  for (const char of text) {
    if (DRAWN[char] === undefined) {
      plain += char;
      continue;
    }
    if (plain) parts.push(plain);
    plain = '';
    parts.push(<Glyph key={parts.length} text={char} />);
  }
  if (plain) parts.push(plain);
  return <>{parts}</>;
}
