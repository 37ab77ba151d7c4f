import type { ButtonHTMLAttributes, Ref } from 'react';

import { cx } from './class-names';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: 'primary' | 'secondary' | 'ghost' | 'danger';
  size?: 'md' | 'sm';
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ variant = 'secondary', size = 'md', type = 'button', className, ...rest }: ButtonProps) {
  return (
    <button {...rest} type={type} className={cx('v-btn', `v-btn--${variant}`, size === 'sm' && 'v-btn--sm', className)} />
  );
}
