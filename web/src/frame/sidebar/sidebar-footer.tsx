import { useEffect, useState, type ReactNode } from 'react';

import { figures, need_you_text, running_text } from '../../model/figures';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { Badge, Dot, Icon, cx, type IconName } from '../../ui';
import type { Route } from '../routes/route';

const MEMORY_HASH = '#/settings/crew?setting=settings-card-memory';

export function SidebarFooter({ layout, route, go, menu, onOpenFolder }: { layout: 'standard' | 'chat'; route: Route; go: (hash: string) => void; menu?: ReactNode; onOpenFolder?: (() => void) | undefined }) {
  const store = useVantrelStore();
  const tasks = useStoreSelector((s) => s.tasks);
  const approvals = useStoreSelector((s) => s.approvals);
  const dismissals = useStoreSelector((s) => s.inboxDismissals);
  const online = useStoreSelector((s) => s.status === 'online');
  const [memories, setMemories] = useState(0);
  const stateKey = tasks.map((t) => `${t.id}:${t.state}`).join(',');
  useEffect(() => {
    if (!online) return;
    let current = true;
    store.api.listMemory().then(
      ({ pending }) => current && setMemories(pending.length),
      () => {}, // the last number stays
    );
    return () => {
      current = false;
    };
  }, [store, stateKey, online]);
  const { needsYou: inboxCount, running } = figures(tasks, approvals, dismissals);
  const settingsHash = memories > 0 ? MEMORY_HASH : '#/settings';
  const place = (view: string, label: string, icon: IconName, hash: string, badge?: ReactNode, badgeLabel?: string) => (
    <li key={label}>
      <a
        href={hash}
        className={cx('sb-place', route.view === view && 'sb-place--current')}
        aria-current={route.view === view ? 'page' : undefined}
        onClick={(e) => {
          e.preventDefault();
          go(hash);
        }}
      >
        <Icon name={icon} />
        <span className="sb-place__label">{label}</span>
        {badge !== undefined && badge !== null && (
          <span className="sb-place__badge" aria-label={badgeLabel} role="img">
            {badge}
          </span>
        )}
      </a>
    </li>
  );
  if (layout === 'chat') {
    return (
      <footer className="sb__footer sb__footer--chat">
        <ul className="sb__places">
          {place('inbox', 'Inbox', 'inbox', '#/inbox', inboxCount > 0 ? <Badge tone="warning">{inboxCount}</Badge> : null, need_you_text(inboxCount))}
          {place('-', 'Extensions', 'puzzle', '#/settings/connections?setting=settings-card-extensions')}
        </ul>
        <div className="sb__you">
          <span className="sb__you-face" aria-hidden="true">Y</span>
          <span className="sb__you-name">You</span>
          {menu}
          <button
            type="button"
            className="sb__icon-btn"
            title="Settings"
            aria-label={memories > 0 ? `Settings, ${memories} memories to review` : 'Settings'}
            onClick={() => go(settingsHash)}
          >
            <Icon name="gear" />
            {memories > 0 && <Dot tone="accent" className="sb__gear-dot" />}
          </button>
        </div>
      </footer>
    );
  }
  return (
    <footer className="sb__footer">
      <ul className="sb__places">
        {place('inbox', 'Inbox', 'inbox', '#/inbox', inboxCount > 0 ? <Badge tone="warning">{inboxCount}</Badge> : null, need_you_text(inboxCount))}
        {place('agents', 'Agents', 'crew', '#/agents', running > 0 ? <Badge tone="info">{running_text(running)}</Badge> : null, running_text(running))}
        {place('business', 'Business', 'chart', '#/business')}
        {place('design', 'Design', 'palette', '#/design')}
        {onOpenFolder && (
          <li key="open-folder">
            <button type="button" className="sb-place" onClick={onOpenFolder}>
              <Icon name="folder" />
              <span className="sb-place__label">Open folder…</span>
            </button>
          </li>
        )}
        {place('models', 'Models & usage', 'star', '#/models')}
        {place('settings', 'Settings', 'gear', settingsHash, memories > 0 ? <Badge tone="accent">{memories}</Badge> : null, `${memories} memories to review`)}
      </ul>
    </footer>
  );
}
