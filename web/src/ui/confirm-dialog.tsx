import { useEffect, useId, useRef, type KeyboardEvent, type MouseEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';

import { Button } from './button';
import './confirm-dialog.css';
import { ErrorLine } from './error-line';

export interface ConfirmDialogProps {
  title: string;
  message?: ReactNode;
  confirmLabel: string;
  cancelLabel?: string;
  /** Confirm button tone; `danger` is the shorthand most callers use. Defaults to danger. */
  tone?: 'danger' | 'primary';
  danger?: boolean;
  busy?: boolean;
  confirmDisabled?: boolean;
  error?: string | null;
  /** Extra controls (a name field, a checkbox) placed under the message; the focus trap covers them. */
  children?: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
}

const FOCUSABLE = 'button, input, select, textarea, a[href], [tabindex]:not([tabindex="-1"])';

export function focusable_within(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getAttribute('aria-hidden') !== 'true',
  );
}

/** Keeps Tab and Shift+Tab inside `root`; returns true when it moved the focus. */
export function trap_tab(event: KeyboardEvent, root: HTMLElement): boolean {
  if (event.key !== 'Tab') return false;
  const items = focusable_within(root);
  if (items.length === 0) {
    event.preventDefault();
    return true;
  }
  const first = items[0]!;
  const last = items[items.length - 1]!;
  const active = document.activeElement as HTMLElement | null;
  const inside = active !== null && items.includes(active);
  if (event.shiftKey && (active === first || !inside)) {
    event.preventDefault();
    last.focus();
    return true;
  }
  if (!event.shiftKey && (active === last || !inside)) {
    event.preventDefault();
    first.focus();
    return true;
  }
  return false;
}

// Each open dialog's opener, so a dialog opened from inside another (a form, then its result)
// gives the focus back to the element that opened the first one, not to a field that has gone.
const OPENERS = new WeakMap<Element, HTMLElement | null>();

function opener_of(active: Element | null): HTMLElement | null {
  for (let at = active; at; at = at.parentElement) {
    if (OPENERS.has(at)) return OPENERS.get(at) ?? null;
  }
  return active as HTMLElement | null;
}

/**
 * Remembers the focused element at mount and gives the focus back at unmount when it is still in
 * the page; `root`, the dialog's own element, lets a dialog opened from this one inherit that element.
 */
export function useFocusReturn(root?: RefObject<HTMLElement | null>) {
  const opener = useRef<HTMLElement | null>(null);
  if (opener.current === null && typeof document !== 'undefined') {
    opener.current = opener_of(document.activeElement);
  }
  useEffect(() => {
    const el = opener.current;
    const own = root?.current;
    if (own) OPENERS.set(own, el);
    return () => {
      if (el && el !== document.body && el.isConnected) el.focus();
      else focus_view_heading();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per dialog: the ref object stands for its life
  }, []);
}

/**
 * Where focus goes when the element that had it left the page (a dialog's opener removed by the
 * dialog's own action): the main view's heading, else the view itself, never the page body.
 * `fromOutside`: also when the focus is still outside the view (a key opened the view from the sidebar).
 */
export function focus_view_heading(fromOutside = false): void {
  const active = document.activeElement;
  const view = document.getElementById('main-view');
  if (active && active !== document.body && active.isConnected && (!fromOutside || view?.contains(active))) return;
  if (!view) return;
  const heading = view.querySelector<HTMLElement>('h1, h2');
  if (!heading) return view.focus();
  if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
  heading.focus();
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel = 'Cancel',
  tone,
  danger,
  busy = false,
  confirmDisabled = false,
  error,
  children,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const titleId = useId();
  const bodyId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useFocusReturn(dialog);

  // Cancel takes the focus unless a field of the dialog asked for it first (a name to type).
  useEffect(() => {
    const d = dialog.current;
    if (d && !d.contains(document.activeElement)) d.querySelector<HTMLButtonElement>('[data-dialog-cancel]')?.focus();
  }, []);

  const resolvedTone = tone ?? (danger === false ? 'primary' : 'danger');

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (!busy) onCancel();
      return;
    }
    if (dialog.current) trap_tab(event, dialog.current);
  };

  const onBackdrop = (event: MouseEvent) => {
    if (event.target === event.currentTarget && !busy) onCancel();
  };

  return createPortal(
    <div className="v-dialog-backdrop" onMouseDown={onBackdrop}>
      <div
        ref={dialog}
        className="v-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={message ? bodyId : undefined}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <h2 id={titleId} className="v-dialog__title">
          {title}
        </h2>
        {message && (
          <div id={bodyId} className="v-dialog__body">
            {message}
          </div>
        )}
        {children}
        <ErrorLine error={error} className="v-dialog__error" />
        <div className="v-dialog__actions">
          {/* Stays focusable while busy so the focus is not dropped; it simply does nothing then. */}
          <Button data-dialog-cancel="" aria-disabled={busy || undefined} onClick={() => !busy && onCancel()}>
            {cancelLabel}
          </Button>
          <Button variant={resolvedTone} onClick={onConfirm} disabled={busy || confirmDisabled}>
            {busy ? 'Working…' : confirmLabel}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
