import { useCallback, useEffect, useId, useRef, useState, type InputHTMLAttributes } from 'react';

import { api_error_text } from '../model/api-error-text';
import { redact_typed } from '../model/redact';
import { cx } from './class-names';
import { ErrorLine } from './error-line';
import { FieldRefusal } from './field-refusal';
import './secret-field.css';

/** The failure text with the typed secret taken out (see `redact_typed`). */
export function redact_secret(text: string, secret: string): string {
  return redact_typed(text, secret);
}

export interface Secret {
  value: string;
  set: (value: string) => void;
  clear: () => void;
  /**
   * Runs `use` with the typed value; clears it when `use` succeeds. A failure
   * is thrown again as an Error whose message never holds the value.
   */
  submit: <T>(use: (value: string) => Promise<T>) => Promise<T>;
  /** A text with the typed value replaced by "[redacted]". */
  redact: (text: string) => string;
}

/** A typed secret kept in memory only and dropped when the owner unmounts. */
export function useSecret(): Secret {
  const [value, setValue] = useState('');
  const current = useRef('');
  const set = useCallback((v: string) => {
    current.current = v;
    setValue(v);
  }, []);
  const clear = useCallback(() => set(''), [set]);
  useEffect(() => () => void (current.current = ''), []);
  const redact = useCallback((text: string) => redact_secret(text, current.current), []);
  const submit = useCallback(
    async <T,>(send: (value: string) => Promise<T>): Promise<T> => {
      const typed = current.current;
      try {
        const result = await send(typed);
        if (current.current === typed) set('');
        return result;
      } catch (e) {
        const message = api_error_text(e);
        // eslint-disable-next-line preserve-caught-error -- the cause would carry the typed secret
        throw new Error(redact_secret(message, typed));
      }
    },
    [set],
  );
  return { value, set, clear, submit, redact };
}

type Passed = Pick<InputHTMLAttributes<HTMLInputElement>, 'placeholder' | 'required' | 'disabled' | 'autoFocus' | 'onKeyDown'>;

export interface SecretFieldProps extends Passed {
  label: string;
  /** The value from `useSecret()`, or any state the owner keeps in memory. */
  value: string;
  onChange: (value: string) => void;
  /** Help under the field. */
  hint?: string;
  /** A failure to show; the typed value is replaced by "[redacted]" in it. */
  error?: string | null;
  /** Why the typed value cannot be sent, shown beside the field (it never repeats the value). */
  refusal?: string | null;
  id?: string;
  className?: string;
}

/**
 * A password field for keys and tokens. It has no name, so no form submission
 * can put the value into a URL; browsers are told not to fill or remember it;
 * the owner's value is cleared when the field leaves the page.
 */
export function SecretField({ label, value, onChange, hint, error, refusal = null, id, className, ...rest }: SecretFieldProps) {
  const own = useId();
  const fieldId = id ?? `secret-${own}`;
  const hintId = `${fieldId}-hint`;
  const errorId = `${fieldId}-error`;
  const refusalId = `${fieldId}-refusal`;
  const clear = useRef(onChange);
  clear.current = onChange;
  useEffect(() => () => clear.current(''), []);
  const shown = error ? redact_secret(error, value) : null;
  const described = [hint ? hintId : null, refusal ? refusalId : null, shown ? errorId : null].filter(Boolean).join(' ') || undefined;
  return (
    <div className={cx('v-secret', className)}>
      <label htmlFor={fieldId} className="v-secret__label">
        {label}
      </label>
      <input
        {...rest}
        id={fieldId}
        className="v-secret__input"
        type="password"
        autoComplete="new-password"
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        data-lpignore="true"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        aria-invalid={shown || refusal ? true : undefined}
        aria-describedby={described}
      />
      <FieldRefusal id={refusalId} text={refusal} />
      {hint && (
        <p id={hintId} className="v-secret__hint">
          {hint}
        </p>
      )}
      <ErrorLine id={errorId} error={shown} className="v-secret__error" />
    </div>
  );
}
