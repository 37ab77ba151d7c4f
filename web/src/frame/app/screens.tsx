import { SessionSlot } from '../../conversation/thread/session-host';
import { ThreadSlotsProvider, type ThreadSlots } from '../../conversation/thread/slots';
import { ChatAvatar } from '../../pets/sprites/chat-avatar';
import { look_from_id } from '../../pets/sprites/looks';
import { settings_links } from '../../settings/settings-search';
import type { TaskMode } from '../../model/records';
import { CodeScreen, type CodePlace } from '../../screens/code/code-screen';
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
};

export function Screen({ route, tab, mode = 'auto_edit' }: { route: Route; tab: Tab; mode?: TaskMode }) {
  if (route.view === 'appearance') return <AppearancePage />;
  if (route.view === 'conversation') {
    if (tab === 'chat' || route.chat) return <Slot name="Chat" detail={route.chat} />;
    if (!route.taskId) return <HomePrompt mode={mode} />;
    return (
      <ThreadSlotsProvider slots={THREAD_SLOTS}>
        <SessionSlot taskId={route.taskId} />
      </ThreadSlotsProvider>
    );
  }
  if (route.view === 'code') {
    const href = (code: CodePlace) => format_route({ view: 'code', taskId: route.taskId ?? null, code });
    const place = route.code ?? { repo: null, path: null, line: null };
    return <CodeScreen route={{ ...place, taskId: route.taskId ?? null }} href={href} navigate={(code) => (location.hash = href(code))} />;
  }
  return <Slot name={SCREEN_NAMES[route.view]} detail={detail_of(route)} />;
}
