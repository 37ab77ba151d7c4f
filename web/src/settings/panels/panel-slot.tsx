import type { ComponentType } from 'react';

import { AppearancePanel } from '../appearance-panel';
import { NO_CLIENT, PanelFrame, panel_show, usePanelApi } from './panel-frame';
import { WindowPanel } from './window-panel';

const VIEWS: Readonly<Record<string, ComponentType>> = {
  appearance: AppearancePanel,
  window: WindowPanel,
};

const NAMES: Readonly<Record<string, string>> = {
  roles: 'Models for each role',
  business: 'Business services',
  ads: 'Ad spend caps',
};

/** A panel in its wrapper, or nothing when the API lacks what it needs. */
export function PanelSlot({ panel, demoProxy = false }: { panel: string; demoProxy?: boolean }) {
  const { has } = usePanelApi();
  const show = panel_show(panel, { hasClient: true, has, demoProxy });
  if (show === 'hide') return null;
  const View = VIEWS[panel];
  return (
    <PanelFrame panel={panel}>
      {show === 'no-client' ? (
        <p className="settings-panel__muted">{NO_CLIENT}</p>
      ) : View ? (
        <View />
      ) : (
        <p className="settings-panel__muted">{NAMES[panel] ?? panel}: not available in this version yet.</p>
      )}
    </PanelFrame>
  );
}
