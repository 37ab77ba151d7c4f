import { useCallback, useState } from 'react';
import { ThreadSlotsProvider, type ThreadSlots } from '../../conversation/thread/slots';
import { ChatAvatar } from '../../pets/sprites/chat-avatar';
import { Mascot } from '../../pets/sprites/mascot';
import { working_verb } from '../../pets/moods/moods';
import { look_from_id } from '../../pets/sprites/looks';
import { settings_links } from '../../settings/settings-search';
import type { TaskMode } from '../../model/records';
import { CodeScreen, type CodePlace } from '../../screens/code/code-screen';
import { SessionScreen } from '../../screens/session/session-screen';
import { ChatScreen } from '../../screens/chat/chat-screen';
import { ReviewScreen } from '../../screens/review/review-screen';
import { InboxScreen } from '../../screens/inbox/inbox-screen';
import { AgentsScreen } from '../../screens/agents/agents-screen';
import { ActivityScreen } from '../../screens/activity/activity-screen';
import { RoutingScreen } from '../../screens/routing/routing-screen';
import { ModelsScreen } from '../../screens/models/models-screen';
import { UsageScreen } from '../../screens/usage/usage-screen';
import { AutomationsScreen } from '../../screens/automations/automations-screen';
import { TicketsScreen } from '../../screens/tickets/tickets-screen';
import { ShipScreen } from '../../screens/ship/ship-screen';
import { GuestsScreen } from '../../screens/guests/guests-screen';
import { DesignScreen } from '../../screens/design/design-screen';
import { BusinessHome } from '../../business/home/business-home';
import { BusinessSetup } from '../../business/setup/business-setup';
import { AutonomyScreen } from '../../business/autonomy/autonomy-screen';
import { BusinessCrews } from '../../business/crews/business-crews';
import { RevenueScreen } from '../../business/revenue/revenue-screen';
import { AdsScreen } from '../../business/ads/ads-screen';
import { ContentScreen } from '../../business/content/content-screen';
import { ApprovalLevelBanner } from '../../business/level/level-banner';
import { SettingsPage } from '../../settings/settings-page';
import { SetupGuide } from '../../settings/setup/setup-guide';
import { format_route, type Route, type ViewId } from '../routes/route';
import { AppearancePage } from './appearance-page';
import { HomePrompt } from './home-prompt';
import type { Tab } from './global-keys';
import { Slot } from './slot';

// The screens of the other views, by the name users know them by.
const SCREEN_NAMES: Readonly<Record<Exclude<ViewId, 'conversation' | 'appearance'>, string>> = {
  agents: 'Agents',
  activity: 'Activity',
  routing: 'Routing and roles',
  automations: 'Automations',
  tickets: 'Tickets',
  ship: 'Builds and deploys',
  guests: 'Guests',
  models: 'Models',
  usage: 'Usage',
  ads: 'Ads',
  revenue: 'Revenue',
  content: 'Content',
  business: 'Business',
  autonomy: 'Autonomous mode',
  'business-setup': 'Business setup',
  'business-crews': 'Business crews',
  inbox: 'Inbox',
  review: 'Review',
  code: 'Code',
  settings: 'Settings',
  setup: 'Setup guide',
  design: 'Design',
};

function detail_of(route: Route): string | undefined {
  if (route.view === 'settings' && route.section) return route.setting ? `${route.section} › ${route.setting}` : route.section;
  if (route.view === 'code' && route.code?.repo) return [route.code.repo, route.code.path].filter(Boolean).join('/');
  const named = route.design ?? route.ticket ?? route.automation;
  return named ?? undefined;
}

// What the frame's later layers give the thread: settings places as links, the pets' avatars.
const THREAD_SLOTS: Partial<ThreadSlots> = {
  settingsLinks: settings_links,
  avatar: (task) => <ChatAvatar look={look_from_id(task.id)} size={28} perch={`avatar:${task.id}`} />,
  mascot: { draw: (mood) => <Mascot mood={mood} size={22} />, verb: working_verb },
};

type Draft = { key: string; text: string; noProject: boolean };

// Ctrl/Cmd+digit is the app's own key for a tab.
function choose_tab(tab: 'crew' | 'solo'): void {
  window.dispatchEvent(new KeyboardEvent('keydown', { key: tab === 'crew' ? '1' : '2', ctrlKey: true, bubbles: true }));
}

export function Screen({ route, tab, mode = 'auto_edit' }: { route: Route; tab: Tab; mode?: TaskMode }) {
  // A chat made into a task: its brief waits for the home prompt of the tab it goes to.
  const [draft, setDraft] = useState<Draft | null>(null);
  const makeTask = useCallback((brief: string, to: 'crew' | 'solo') => {
    setDraft({ key: String(Date.now()), text: brief, noProject: true });
    location.hash = '#/';
    choose_tab(to);
  }, []);
  const forgetDraft = useCallback(() => setDraft(null), []);
  if (route.view === 'appearance') return <AppearancePage />;
  if (route.view === 'conversation') {
    if (tab === 'chat' || route.chat) return <ChatScreen chatId={route.chat ?? null} message={route.message} onMakeTask={makeTask} />;
    return (
      <ThreadSlotsProvider slots={THREAD_SLOTS}>
        <SessionScreen taskId={route.taskId ?? null} tab={tab} home={<HomePrompt mode={mode} draft={draft} onDraftShown={forgetDraft} />}
          onExample={(text) => setDraft({ key: String(Date.now()), text, noProject: false })}
          levelBanner={(repo) => <ApprovalLevelBanner repo={repo} />} />
      </ThreadSlotsProvider>
    );
  }
  const taskId = route.taskId ?? null;
  switch (route.view) {
    case 'review': return <ReviewScreen taskId={taskId} />;
    case 'inbox':
      return (
        <ThreadSlotsProvider slots={THREAD_SLOTS}>
          <InboxScreen taskId={taskId} mascot={<Mascot mood="done" size={48} />} />
        </ThreadSlotsProvider>
      );
    case 'agents': return <AgentsScreen taskId={taskId} />;
    case 'activity': return <ActivityScreen taskId={taskId} />;
    case 'routing': return <RoutingScreen session={route.session ?? null} role={route.role ?? null} />;
    case 'models': return <ModelsScreen taskId={taskId} />;
    case 'usage': return <UsageScreen taskId={taskId} />;
    case 'automations': return <AutomationsScreen name={route.automation ?? null} />;
    case 'tickets': return <TicketsScreen ticket={route.ticket ?? null} />;
    case 'ship': return <ShipScreen taskId={taskId} />;
    case 'guests': return <GuestsScreen taskId={taskId} />;
    case 'design': return <DesignScreen design={route.design ?? null} />;
    case 'settings': return <SettingsPage section={route.section ?? null} setting={route.setting ?? null} />;
    case 'setup': return <SetupGuide redirectedFrom={route.redirectedFrom} />;
    case 'business': return <BusinessHome taskId={taskId} />;
    case 'business-setup': return <BusinessSetup taskId={taskId} />;
    case 'autonomy': return <AutonomyScreen taskId={taskId} />;
    case 'business-crews': return <BusinessCrews taskId={taskId} />;
    case 'revenue': return <RevenueScreen taskId={taskId} />;
    case 'ads': return <AdsScreen taskId={taskId} />;
    case 'content': return <ContentScreen taskId={taskId} />;
    default: break;
  }
  if (route.view === 'code') {
    const href = (code: CodePlace) => format_route({ view: 'code', taskId: route.taskId ?? null, code });
    const place = route.code ?? { repo: null, path: null, line: null };
    return <CodeScreen route={{ ...place, taskId: route.taskId ?? null }} href={href} navigate={(code) => (location.hash = href(code))} />;
  }
  return <Slot name={SCREEN_NAMES[route.view]} detail={detail_of(route)} />;
}
