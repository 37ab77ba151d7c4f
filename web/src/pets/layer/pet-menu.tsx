import { useEffect, useLayoutEffect, useRef, useState } from 'react';

// The options of a pet: which pets live, sending them home, opening its session, its looks.

export type PetMode = 'off' | 'one' | 'all';

export interface PetMenuProps {
  name: string;
  x: number;
  y: number;
  mode: PetMode;
  onMode: (mode: PetMode) => void;
  onHome: () => void;
  onOpen?: (() => void) | undefined;
  onLooks: () => void;
  onClose: () => void;
}

const MODES: readonly [PetMode, string][] = [
  ['off', 'Off (still avatars)'],
  ['one', 'Just one'],
  ['all', 'All of them'],
];

export function PetMenu({ name, x, y, mode, onMode, onHome, onOpen, onLooks, onClose }: PetMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState({ left: x, top: y });

  useLayoutEffect(() => {
    const el = ref.current!;
    const r = el.getBoundingClientRect();
    setAt({
      left: Math.max(8, Math.min(x, window.innerWidth - r.width - 8)),
      top: Math.max(8, Math.min(y, window.innerHeight - r.height - 8)),
    });
    el.querySelector<HTMLElement>('[role^="menuitem"]')?.focus();
  }, [x, y]);

  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [onClose]);

  const choose = (run: () => void) => () => {
    onClose();
    run();
  };

  const keys = (e: React.KeyboardEvent) => {
    const items = [...ref.current!.querySelectorAll<HTMLElement>('[role^="menuitem"]')];
    const i = items.indexOf(document.activeElement as HTMLElement);
    if (e.key === 'Escape' || e.key === 'Tab') {
      if (e.key === 'Escape') e.preventDefault();
      onClose();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = (i + (e.key === 'ArrowDown' ? 1 : -1) + items.length) % items.length;
      items[next]?.focus();
    } else if (e.key === 'Home' || e.key === 'End') {
      e.preventDefault();
      items[e.key === 'Home' ? 0 : items.length - 1]?.focus();
    }
  };

  return (
    <div ref={ref} className="pet-menu" style={{ left: at.left, top: at.top }} onKeyDown={keys}>
      <div className="pet-menu__title" aria-hidden>
        {name}
      </div>
      <div role="menu" aria-label={`${name} options`}>
        {MODES.map(([m, label]) => (
          <button key={m} type="button" role="menuitemradio" aria-checked={mode === m} className="pet-menu__item" tabIndex={-1} onClick={choose(() => onMode(m))}>
            <span className="pet-menu__tick" aria-hidden>
              {mode === m ? '✓' : ''}
            </span>
            {label}
          </button>
        ))}
        <button type="button" role="menuitem" aria-disabled="true" className="pet-menu__item pet-menu__item--disabled" tabIndex={-1}>
          <span className="pet-menu__tick" aria-hidden />
          Roam free (coming soon)
        </button>
        <div role="separator" className="pet-menu__separator" />
        <button type="button" role="menuitem" className="pet-menu__item" tabIndex={-1} onClick={choose(onHome)}>
          <span className="pet-menu__tick" aria-hidden />
          Send them home
        </button>
        {onOpen && (
          <button type="button" role="menuitem" className="pet-menu__item" tabIndex={-1} onClick={choose(onOpen)}>
            <span className="pet-menu__tick" aria-hidden />
            Open {name}
          </button>
        )}
        <button type="button" role="menuitem" className="pet-menu__item" tabIndex={-1} onClick={choose(onLooks)}>
          <span className="pet-menu__tick" aria-hidden />
          Rename and change looks…
        </button>
      </div>
    </div>
  );
}
