import { Slot } from '../app/slot';
import type { Tab } from '../app/global-keys';

/** The sidebar's place in the main window. */
export function SidebarHost({ tab }: { tab: Tab; onTab: (tab: Tab) => void }) {
  return <Slot name="Sidebar" detail={`Tab: ${tab}`} />;
}
