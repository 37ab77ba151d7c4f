import { useEffect, useRef, useState, type DragEvent, type MouseEvent, type ReactNode } from 'react';

import { drag_out_decision, open_detached_window, platform_of, set_drag_payload, type ConversationTarget } from '../../desktop/windows';
import { Badge, Dot, cx } from '../../ui';

// The pieces both row kinds share: opening (Ctrl/Cmd: a detached window),
// dragging out, and the row's menu.

export function open_in_window(target: ConversationTarget, fallback: () => void): void {
  void open_detached_window(target).then((outcome) => {
    if (outcome === 'blocked') fallback();
  });
}

export function useRowOpen(target: ConversationTarget, open: () => void) {
  const onClick = (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    if (event.ctrlKey || event.metaKey) open_in_window(target, open);
    else open();
  };
  const onDragStart = (event: DragEvent) => set_drag_payload(event.dataTransfer, target);
  const onDragEnd = (event: DragEvent) => {
    const decision = drag_out_decision(
      { x: event.screenX, y: event.screenY },
      { x: window.screenX, y: window.screenY, width: window.outerWidth, height: window.outerHeight },
      platform_of(navigator.platform, navigator.userAgent),
    );
    if (decision.open) void open_detached_window(target, decision.at);
  };
  return { onClick, onDragStart, onDragEnd, draggable: true };
}

export interface MenuItem {
  label: string;
  danger?: boolean;
  onSelect: () => void;
}

/** A "⋯" button and its menu; Escape closes it and gives the focus back to the button. */
export function RowMenu({ label, items, openAt }: { label: string; items: readonly MenuItem[]; openAt?: number }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (openAt) setOpen(true);
  }, [openAt]);
  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const outside = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  const onKeyDown = (event: React.KeyboardEvent) => {
    const entries = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      entries[(at + step + entries.length) % entries.length]?.focus();
    } else if (event.key === 'Tab') {
      close(false);
    }
  };
  return (
    <span className="sb-menu">
      <button
        ref={button}
        type="button"
        className="sb-menu__button"
        aria-label={label}
        title={label}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        ⋯
      </button>
      {open && (
        <div ref={menu} className="sb-menu__list" role="menu" aria-label={label} onKeyDown={onKeyDown}>
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              className={cx('sb-menu__item', item.danger && 'sb-menu__item--danger')}
              onClick={() => {
                close(true);
                item.onSelect();
              }}
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
    </span>
  );
}

export function Marker({ marker }: { marker: import('../../model/sidebar').RowMarker }) {
  if (!marker) return null;
  if (marker.kind === 'pill') return <Badge tone={marker.tone} className="sb-row__pill">{marker.text}</Badge>;
  return <Dot tone={marker.tone} {...(marker.label ? { label: marker.label } : {})} className="sb-row__dot" />;
}

export function RowError({ error, onClear }: { error: string; onClear: () => void }): ReactNode {
  return (
    <div className="sb-row__error" role="alert">
      <span>{error}</span>
      <button type="button" className="v-btn v-btn--ghost v-btn--sm" onClick={onClear}>
        OK
      </button>
    </div>
  );
}
