import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';

export interface MenuItem {
  label: string;
  onSelect: () => void;
  danger?: boolean;
}

/**
 * A button with its menu. The menu takes the focus when it opens; arrows move
 * between items, Escape or a press outside closes it and the focus goes back.
 */
export function ChatMenu({ label, open, onOpen, onClose, items, note, buttonText }: {
  label: string;
  open: boolean;
  onOpen: () => void;
  onClose: () => void;
  items: readonly MenuItem[];
  note?: ReactNode;
  buttonText?: ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const id = useId();

  useEffect(() => {
    if (!open) return;
    list.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const outside = (e: PointerEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open, onClose]);

  const close = () => {
    onClose();
    button.current?.focus();
  };

  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const entries = Array.from(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? []);
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => entries[(to + entries.length) % entries.length]?.focus();
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    } else if (e.key === 'ArrowDown') {
      e.preventDefault();
      move(at + 1);
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      move(at - 1);
    } else if (e.key === 'Home') {
      e.preventDefault();
      move(0);
    } else if (e.key === 'End') {
      e.preventDefault();
      move(entries.length - 1);
    } else if (e.key === 'Tab') onClose();
  };

  return (
    <div className="chat-menu" ref={box}>
      <button
        ref={button}
        type="button"
        className="v-btn v-btn--secondary v-btn--sm"
        aria-label={buttonText === undefined ? undefined : label}
        title={buttonText === undefined ? undefined : label}
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        onClick={() => (open ? onClose() : onOpen())}
      >
        {buttonText ?? label}
      </button>
      {open && (
        <div id={id} ref={list} className="chat-menu__list" role="menu" aria-label={label} onKeyDown={onKey}>
          {note && <p className="chat-menu__note">{note}</p>}
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              tabIndex={-1}
              className={`chat-menu__item${item.danger ? ' chat-menu__item--danger' : ''}`}
              onClick={() => {
                onClose();
                button.current?.focus();
                item.onSelect();
              }}
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
