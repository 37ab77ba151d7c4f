import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';

import { figures, running_text } from '../../model/figures';
import { useStoreSelector } from '../../store/hooks';
import { cx } from '../../ui';
import type { Route, ViewId } from '../routes/route';
import { usePauseAll, useStopAll } from './controls';
import { hint } from './key-labels';
import { menu_place } from './menu-place';

const MENU_WIDTH = 260;
const MENU_MAX_HEIGHT = 680;

export interface AppMenuProps {
  route: Route;
  navigate: (route: Route) => void;
  onNewSession: () => void;
  onShortcuts: () => void;
  /** Present when the project dialog can open. */
  onProject?: ((kind: 'open' | 'new' | 'clone') => void) | undefined;
}

interface MenuItem {
  label: string;
  hint?: string | undefined;
  hintTone?: 'info' | 'warning' | undefined;
  view?: ViewId;
  danger?: boolean;
  disabled?: boolean;
  run: () => void;
}

const VIEWS: readonly [string, ViewId][] = [
  ['Agents', 'agents'],
  ['Inbox', 'inbox'],
  ['Activity', 'activity'],
  ['Routing', 'routing'],
  ['Models & routing', 'models'],
  ['Usage', 'usage'],
  ['Automations', 'automations'],
  ['Builds & deploys', 'ship'],
  ['Ads', 'ads'],
  ['Tickets', 'tickets'],
  ['Revenue', 'revenue'],
  ['Content calendar', 'content'],
  ['Business', 'business'],
  ['Design', 'design'],
  ['Autonomous mode', 'autonomy'],
  ['Set up business', 'business-setup'],
  ['Business crews', 'business-crews'],
  ['Guests', 'guests'],
  ['Code', 'code'],
];

export function AppMenu({ route, navigate, onNewSession, onShortcuts, onProject }: AppMenuProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const stopAll = useStopAll();
  const pauseAll = usePauseAll();
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const dismissals = useStoreSelector((s) => s.inboxDismissals);
  const automations = useStoreSelector((s) => s.automations);

  // A change of route closes the menu.
  const where = `${route.view}\u0000${route.taskId ?? ''}`;
  const seen = useRef(where);
  useEffect(() => {
    if (seen.current !== where) setOpen(false);
    seen.current = where;
  }, [where]);

  // The menu floats over the page, so a scrolling sidebar does not clip it.
  // It opens inside the window: up from the sidebar's foot, left from the right edge.
  const [place, setPlace] = useState<CSSProperties>({});
  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      if (!button.current || !menu.current) return;
      const at = menu_place(button.current.getBoundingClientRect(), { width: MENU_WIDTH, height: Math.min(menu.current.scrollHeight, MENU_MAX_HEIGHT) }, { width: window.innerWidth, height: window.innerHeight });
      setPlace({ ...at, maxHeight: Math.min(at.maxHeight, MENU_MAX_HEIGHT) });
    };
    measure();
    window.addEventListener('resize', measure);
    return () => {
      window.removeEventListener('resize', measure);
      setPlace({});
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])')?.focus({ preventScroll: true });
    const outside = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside);
    return () => document.removeEventListener('pointerdown', outside);
  }, [open]);

  const { running, needsYou: inboxCount } = figures(tasks, approvals, dismissals);
  const limited = (automations ?? []).filter((a) => a.paused && a.pausedBy === 'policy').length;
  const toApprove = approvals.filter((a) => a.status === 'pending' && a.action === 'helpdesk_reply').length;
  const go = (view: ViewId) => navigate({ view, taskId: route.taskId ?? null });

  const viewHint = (view: ViewId): Pick<MenuItem, 'hint' | 'hintTone'> => {
    if (view === 'agents' && running > 0) return { hint: running_text(running), hintTone: 'info' };
    if (view === 'inbox' && inboxCount > 0) return { hint: String(inboxCount), hintTone: 'warning' };
    if (view === 'automations' && limited > 0) return { hint: `${limited} paused`, hintTone: 'warning' };
    if (view === 'tickets' && toApprove > 0) return { hint: `${toApprove} to approve`, hintTone: 'warning' };
    return {};
  };

  const groups: MenuItem[][] = [
    [
      { label: 'New session', hint: hint(['command'], 'N'), run: onNewSession },
      ...(onProject
        ? [
            { label: 'Open folder…', hint: hint(['command'], 'O'), run: () => onProject('open') },
            { label: 'New project…', hint: hint(['command', 'shift'], 'N'), run: () => onProject('new') },
            { label: 'Clone…', run: () => onProject('clone') },
          ]
        : []),
      ...VIEWS.map(([label, view]) => ({ label, view, ...viewHint(view), run: () => go(view) })),
    ],
    [
      { label: 'Themes & appearance', view: 'appearance' as const, run: () => go('appearance') },
      { label: 'Settings', view: 'settings' as const, hint: hint(['command'], ','), run: () => go('settings') },
      { label: 'Keyboard shortcuts', hint: hint(['command'], '/'), run: onShortcuts },
    ],
    [
      ...(pauseAll.available
        ? [{ label: pauseAll.allPaused ? 'Resume all agents' : 'Pause all agents', disabled: pauseAll.busy, run: pauseAll.toggle }]
        : []),
      stopAll.engaged
        ? { label: 'Start again', run: () => stopAll.ask('release') }
        : { label: 'Stop all agents', danger: true, hint: hint(['command', 'shift'], '.'), run: () => stopAll.ask('engage') },
    ],
  ];

  const close = (focusButton: boolean) => {
    setOpen(false);
    if (focusButton) button.current?.focus();
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const items = Array.from(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])') ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const move = (to: number) => {
      e.preventDefault();
      items[(to + items.length) % items.length]?.focus();
    };
    if (e.key === 'ArrowDown') move(at + 1);
    else if (e.key === 'ArrowUp') move(at < 0 ? -1 : at - 1);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(items.length - 1);
    else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close(true);
    } else if (e.key === 'Tab') setOpen(false);
  };

  const choose = (item: MenuItem) => {
    if (item.disabled) return;
    close(true);
    item.run();
  };

  return (
    <div className="appmenu">
      <button
        ref={button}
        type="button"
        className="v-btn v-btn--ghost appmenu__button"
        aria-label="Menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span className="appmenu__bars" aria-hidden="true">
          <span />
          <span />
          <span />
        </span>
      </button>
      {open &&
        createPortal(
        <div ref={menu} className="appmenu__menu" role="menu" aria-label="Menu" style={place} onKeyDown={onKeyDown}>
          {groups.map((group, g) => (
            <div key={g} role="group" className="appmenu__group">
              {group.map((item) => {
                const current = item.view !== undefined && item.view === route.view;
                return (
                  <button
                    key={item.label}
                    type="button"
                    role="menuitem"
                    tabIndex={-1}
                    className={cx('appmenu__item', item.danger && 'appmenu__item--danger', current && 'appmenu__item--current')}
                    aria-current={current ? 'page' : undefined}
                    aria-disabled={item.disabled || undefined}
                    onClick={() => choose(item)}
                  >
                    <span className="appmenu__label">{item.label}</span>
                    {item.hint && <span className={cx('appmenu__hint', item.hintTone && `appmenu__hint--${item.hintTone}`)}>{item.hint}</span>}
                  </button>
                );
              })}
            </div>
          ))}
        </div>,
        document.body,
      )}
    </div>
  );
}
