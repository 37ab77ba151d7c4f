import type { ComponentType } from 'react';

import { ModelsForRoles } from '../../screens/routing/routing-section';
import { AppearancePanel } from '../appearance-panel';
import { AboutPanel } from './about-panel';
import { AccessPanel } from './access-panel';
import { AccountsPanel } from './accounts-panel';
import { OpenAIKeyForm } from '../../screens/models/openai-key-form';
import { ChatGptPanel } from './chatgpt-panel';
import { ClaudePanel } from './claude-panel';
import { DemoCodesPanel } from './demo-codes-panel';
import { ElsewherePanel } from './elsewhere-panel';
import { EndpointsPanel } from './endpoints-panel';
import { GitPanel } from './git-panel';
import { PresetsPanel } from './presets-panel';
import { SmartPanel } from './smart-panel';
import { SystemPanel } from './system-panel';
import { NO_CLIENT, PanelFrame, panel_show } from './panel-frame';
import { WindowPanel } from './window-panel';
import { WorkersPanel } from './workers-panel';
import { MemoryPanel } from './memory-panel';
import { ExtensionsPanel } from './extensions-panel';
import { ChannelsPanel } from './channels-panel';
import { PhonePanel } from './phone-panel';
import { AdsCapsPanel } from './ads-caps-panel';
import { BusinessConnectionsCard } from '../../business/connections';
import { ApprovalLevelPanel } from '../../business/level';
import { useOffers } from '../../store/hooks';

const RolesPanel = () => <ModelsForRoles bare />;

// A project's business approval level sits with its access, where the client can read it.
function AccessWithLevel() {
  const has = useOffers();
  const level = has('getBusinessApprovalLevel') ? (project: string) => <ApprovalLevelPanel repo={project} /> : undefined;
  return <AccessPanel approvalLevel={level} />;
}

const VIEWS: Readonly<Record<string, ComponentType>> = {
  about: AboutPanel,
  access: AccessWithLevel,
  ads: AdsCapsPanel,
  business: BusinessConnectionsCard,
  channels: ChannelsPanel,
  accounts: AccountsPanel,
  appearance: AppearancePanel,
  chatgpt: () => <ChatGptPanel keyForm={<OpenAIKeyForm />} />,
  claude: ClaudePanel,
  demo: DemoCodesPanel,
  elsewhere: ElsewherePanel,
  endpoints: EndpointsPanel,
  extensions: ExtensionsPanel,
  git: GitPanel,
  memory: MemoryPanel,
  phone: PhonePanel,
  presets: PresetsPanel,
  roles: RolesPanel,
  smart: SmartPanel,
  system: SystemPanel,
  window: WindowPanel,
  workers: WorkersPanel,
};

const NAMES: Readonly<Record<string, string>> = {
};

/** A panel in its wrapper, or nothing when the API lacks what it needs. */
export function PanelSlot({ panel, demoProxy = false }: { panel: string; demoProxy?: boolean }) {
  const has = useOffers();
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
