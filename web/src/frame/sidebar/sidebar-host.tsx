import { useCallback, type ReactNode } from 'react';

import { focus_prompt } from '../app/app-actions';
import type { Tab } from '../app/global-keys';
import { useRoute } from '../routes/use-route';
import { useAppPrefs } from '../../ui/theme';
import { Sidebar } from './sidebar';
import { Mascot } from '../../pets/sprites/mascot';

// Until the frame hands the sidebar its own opener, the search button asks
// for the palette with the frame's own shortcut.
function ask_for_palette(): void {
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true }));
}

/** The sidebar's place in the main window. */
export function SidebarHost({ tab, onTab, onSearch, menu, onOpenFolder }: {
  tab: Tab;
  onTab: (tab: Tab) => void;
  onSearch?: () => void;
  menu?: ReactNode;
  onOpenFolder?: () => void;
}) {
  const { route, navigate } = useRoute();
  const prefs = useAppPrefs();
  const onNewSession = useCallback(() => {
    navigate({ view: 'conversation', taskId: null });
    focus_prompt();
  }, [navigate]);
  return (
    <Sidebar
      layout={prefs.layout === 'chat' ? 'chat' : 'standard'}
      tab={tab}
      onTab={onTab}
      route={route}
      navigate={navigate}
      onNewSession={onNewSession}
      onSearch={onSearch ?? ask_for_palette}
      menu={menu}
      onOpenFolder={onOpenFolder}
      mascot={<Mascot size={24} still />}
    />
  );
}
