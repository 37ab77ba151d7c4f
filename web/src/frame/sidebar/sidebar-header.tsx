import type { KeyboardEvent, ReactNode } from 'react';

import { Icon, cx } from '../../ui';
import { MemberAvatar } from '../../ui/member-avatar';
import type { Tab } from '../app/global-keys';

const TABS: readonly { id: Tab; label: string; title: string; key: string }[] = [
  { id: 'crew', label: 'Crew', title: 'A lead plans the work and runs helpers', key: '1' },
  { id: 'solo', label: 'Solo', title: 'One agent, one chat', key: '2' },
  { id: 'chat', label: 'Chat', title: 'Just you and the model you pick: no project, no agents', key: '3' },
];

// Arrow keys move between the tabs; Enter or Space picks one.
function move_between_tabs(event: KeyboardEvent<HTMLDivElement>): void {
  if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
  const tabs = [...event.currentTarget.querySelectorAll<HTMLElement>('[role="tab"]')];
  const at = tabs.indexOf(document.activeElement as HTMLElement);
  if (at < 0) return;
  event.preventDefault();
  tabs[(at + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length]?.focus();
}

/** The brand with search and new, and the Crew, Solo and Chat tabs under it. */
export function SidebarHeader({
  layout,
  tab,
  onTab,
  cmd,
  newLabel,
  onNewSession,
  onSearch,
  menu,
  mascot,
  showTabs,
}: {
  layout: 'standard' | 'chat';
  tab: Tab;
  onTab: (tab: Tab) => void;
  /** the command key's label, for the shortcuts' titles */
  cmd: string;
  newLabel: string;
  onNewSession: () => void;
  onSearch?: (() => void) | undefined;
  menu?: ReactNode;
  mascot?: ReactNode;
  showTabs: boolean;
}) {
  return (
    <>
      <div className="sb__top">
        <div className="sb__brand" role="img" aria-label="Vantrel">
          <span className="sb__mascot" data-vantrel-perch="mascot" aria-hidden="true">
            {mascot ?? <MemberAvatar name="V" skin="mint" size={24} />}
          </span>
          <span className="sb__word" aria-hidden="true">vantrel</span>
        </div>
        <div className="sb__top-actions">
          {onSearch && (
            <button type="button" className="sb__icon-btn" title={`Search (${cmd}K or /)`} aria-label="Search" aria-keyshortcuts="Control+K Meta+K /" onClick={onSearch}>
              <Icon name="search" />
            </button>
          )}
          {layout === 'chat' ? (
            <button type="button" className="sb__icon-btn" title={`${newLabel} (${cmd}N)`} aria-label={newLabel} onClick={onNewSession}>
              <Icon name="edit" />
            </button>
          ) : (
            menu
          )}
        </div>
      </div>
      {showTabs && (
        <div className="sb__tabs-row">
          <div className="sb__tabs" role="tablist" aria-label="Crew, Solo or Chat" onKeyDown={move_between_tabs}>
            {TABS.map((t) => (
              <button
                key={t.id}
                type="button"
                role="tab"
                aria-selected={tab === t.id}
                tabIndex={tab === t.id ? 0 : -1}
                className={cx('sb__tab', tab === t.id && 'sb__tab--on')}
                title={`${t.title} (${cmd}${t.key})`}
                aria-keyshortcuts={`Control+${t.key} Meta+${t.key}`}
                onClick={() => onTab(t.id)}
              >
                {t.label}
                <kbd className="sb__hint" aria-hidden="true">{t.key}</kbd>
              </button>
            ))}
          </div>
          {layout === 'standard' && (
            <button type="button" className="sb__icon-btn" title={`${newLabel} (${cmd}N)`} aria-label={newLabel} onClick={onNewSession}>
              <Icon name="plus" />
            </button>
          )}
        </div>
      )}
    </>
  );
}
