import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { ThreadSlotsProvider, type ThreadSlots } from '../../conversation/thread/slots';
import { ChatAvatar } from '../../pets/sprites/chat-avatar';
import { Mascot } from '../../pets/sprites/mascot';
import { working_verb } from '../../pets/moods/moods';
import { look_from_id } from '../../pets/sprites/looks';
import { lazy_library } from '../../conversation/renderers/lazy-library';
import type { TaskMode } from '../../model/records';
import type { CodePlace } from '../../screens/code/code-screen';
import { SessionScreen } from '../../screens/session/session-screen';
import { format_route, type Route, type ViewId } from '../routes/route';
import { HomePrompt } from './home-prompt';
import type { Tab } from './global-keys';
import { Slot } from './slot';
import { lazy_screen } from '../../ui/lazy-screen';

// Every screen but the session view is its own chunk, fetched on first use.
const CodeScreen = lazy_screen(() => import('../../screens/code/code-screen').then((m) => m.CodeScreen));
const ChatScreen = lazy_screen(() => import('../../screens/chat/chat-screen').then((m) => m.ChatScreen));
const ReviewScreen = lazy_screen(() => import('../../screens/review/review-screen').then((m) => m.ReviewScreen));
const InboxScreen = lazy_screen(() => import('../../screens/inbox/inbox-screen').then((m) => m.InboxScreen));
const AgentsScreen = lazy_screen(() => import('../../screens/agents/agents-screen').then((m) => m.AgentsScreen));
// The agents screen's workers section: the app chrome's controls and workers panel.
const AgentsChrome = lazy_screen(() => import('../chrome/agents-chrome').then((m) => m.AgentsChrome), null);
const ActivityScreen = lazy_screen(() => import('../../screens/activity/activity-screen').then((m) => m.ActivityScreen));
const RoutingScreen = lazy_screen(() => import('../../screens/routing/routing-screen').then((m) => m.RoutingScreen));
const ModelsScreen = lazy_screen(() => import('../../screens/models/models-screen').then((m) => m.ModelsScreen));
const UsageScreen = lazy_screen(() => import('../../screens/usage/usage-screen').then((m) => m.UsageScreen));
const AutomationsScreen = lazy_screen(() => import('../../screens/automations/automations-screen').then((m) => m.AutomationsScreen));
const TicketsScreen = lazy_screen(() => import('../../screens/tickets/tickets-screen').then((m) => m.TicketsScreen));
const ShipScreen = lazy_screen(() => import('../../screens/ship/ship-screen').then((m) => m.ShipScreen));
const GuestsScreen = lazy_screen(() => import('../../screens/guests/guests-screen').then((m) => m.GuestsScreen));
const DesignScreen = lazy_screen(() => import('../../screens/design/design-screen').then((m) => m.DesignScreen));
const BusinessHome = lazy_screen(() => import('../../business/home/business-home').then((m) => m.BusinessHome));
const BusinessSetup = lazy_screen(() => import('../../business/setup/business-setup').then((m) => m.BusinessSetup));
const AutonomyScreen = lazy_screen(() => import('../../business/autonomy/autonomy-screen').then((m) => m.AutonomyScreen));
const BusinessCrews = lazy_screen(() => import('../../business/crews/business-crews').then((m) => m.BusinessCrews));
const RevenueScreen = lazy_screen(() => import('../../business/revenue/revenue-screen').then((m) => m.RevenueScreen));
const AdsScreen = lazy_screen(() => import('../../business/ads/ads-screen').then((m) => m.AdsScreen));
const ContentScreen = lazy_screen(() => import('../../business/content/content-screen').then((m) => m.ContentScreen));
const ApprovalLevelBanner = lazy_screen(() => import('../../business/level/level-banner').then((m) => m.ApprovalLevelBanner), null);
const SettingsPage = lazy_screen(() => import('../../settings/settings-page').then((m) => m.SettingsPage));
const SetupGuide = lazy_screen(() => import('../../settings/setup/setup-guide').then((m) => m.SetupGuide));
const AppearancePage = lazy_screen(() => import('./appearance-page').then((m) => m.AppearancePage));

// The chunk of each lazy view, for preloading.
const CHUNKS: Readonly<Partial<Record<ViewId, { preload(): void }>>> = {
  agents: AgentsScreen, activity: ActivityScreen, routing: RoutingScreen, inbox: InboxScreen, review: ReviewScreen,
  appearance: AppearancePage, models: ModelsScreen, usage: UsageScreen, settings: SettingsPage, setup: SetupGuide,
  guests: GuestsScreen, ship: ShipScreen, ads: AdsScreen, revenue: RevenueScreen, content: ContentScreen,
  business: BusinessHome, autonomy: AutonomyScreen, 'business-setup': BusinessSetup, 'business-crews': BusinessCrews,
  design: DesignScreen, tickets: TicketsScreen, automations: AutomationsScreen, code: CodeScreen,
};

// Where users go next from a view; from a conversation, to what waits for them if anything does.
const NEXT: Readonly<Partial<Record<ViewId, ViewId>>> = {
  agents: 'activity', inbox: 'review', business: 'revenue', 'business-setup': 'business', settings: 'models',
};

/** The view most likely opened after `view`, or null when that is the session view itself. */
export function next_likely_view(view: ViewId, waiting: boolean): ViewId | null {
  if (view === 'conversation') return waiting ? 'inbox' : 'agents';
  return NEXT[view] ?? null;
}

export function preload_view(view: ViewId): void {
  CHUNKS[view]?.preload();
}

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
  avatar: (task) => <ChatAvatar look={look_from_id(task.id)} size={28} perch={`avatar:${task.id}`} />,
  mascot: { draw: (mood) => <Mascot mood={mood} size={22} />, verb: working_verb },
};

// The settings places (every page and card) come in a chunk of their own: a text's links to
// them appear when it is there, a moment after the thread is drawn.
const settings_places = lazy_library(() => import('../../settings/settings-search'));

function FrameThreadSlots({ children }: { children: ReactNode }) {
  const places = settings_places.useReady() ? settings_places.get() : null;
  const slots = useMemo(() => (places ? { ...THREAD_SLOTS, settingsLinks: places.settings_links } : THREAD_SLOTS), [places]);
  return <ThreadSlotsProvider slots={slots}>{children}</ThreadSlotsProvider>;
}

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
      <FrameThreadSlots>
        <SessionScreen taskId={route.taskId ?? null} tab={tab} home={<HomePrompt mode={mode} draft={draft} onDraftShown={forgetDraft} />}
          onExample={(text) => setDraft({ key: String(Date.now()), text, noProject: false })}
          levelBanner={(repo) => (
            <ApprovalLevelBanner repo={repo} />
          )} />
      </FrameThreadSlots>
    );
  }
  const taskId = route.taskId ?? null;
  switch (route.view) {
    case 'review': return <ReviewScreen taskId={taskId} />;
    case 'inbox':
      return (
        <FrameThreadSlots>
          <InboxScreen taskId={taskId} mascot={<Mascot mood="done" size={48} />} />
        </FrameThreadSlots>
      );
    case 'agents': return <AgentsScreen taskId={taskId} workersPanel={<AgentsChrome />} />;
    case 'activity': return <ActivityScreen taskId={taskId} />;
    case 'routing': return <RoutingScreen session={route.session ?? null} role={route.role ?? null} />;
    case 'models': return <ModelsScreen taskId={taskId} />;
    case 'usage': return <UsageScreen taskId={taskId} />;
    case 'automations': return <AutomationsScreen name={route.automation ?? null} />;
    case 'tickets': return <TicketsScreen ticket={route.ticket ?? null} />;
    case 'ship': return <ShipScreen taskId={taskId} />;
    case 'guests': return <GuestsScreen taskId={taskId} />;
    case 'design': return <DesignScreen design={route.design ?? null} />;
    case 'settings': return <SettingsPage section={route.section ?? null} setting={route.setting ?? null} find={route.find ?? null} />;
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
