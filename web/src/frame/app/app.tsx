import { useCallback, useEffect, useRef, useState, type CSSProperties, type MouseEvent, type ReactNode } from 'react';

import { task_session_id } from '../../api/records/task';
import { persist_last_state } from '../../desktop/last-state';
import { on_shell_command } from '../../desktop/commands';
import { ApprovalNotifications, AutomationToasts, SpokenNotices } from '../../desktop/desktop-notices';
import { StartupLineBar } from '../../desktop/startup-line-bar';
import { update_status_store } from '../../desktop/update-status';
import { store_window_size } from '../../desktop/windows';
import { allow_autonomous, mode_description, mode_label, next_mode } from '../../model/modes';
import type { TaskMode } from '../../model/records';
import { useStoreSelector, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Splitter } from '../../ui';
import { AppMenu } from '../chrome/app-menu';
import { ChromeControls, usePauseAll, useStopAll } from '../chrome/controls';
import { ImagesBanner } from '../chrome/images-banner';
import { usePaneSize } from '../chrome/pane-sizes';
import { read_shell_prefs, useShellPrefs } from '../../desktop/shell-prefs';
import { ShortcutsDialog } from '../chrome/shortcuts-dialog';
import { StatusLine } from '../chrome/status-line';
import { StopBanner } from '../chrome/stop-all';
import { UpdateBanner } from '../chrome/update-banner';
import { ScreenBoundary } from '../../desktop/screen-boundary';
import { shell_info } from '../../desktop/shell';
import { format_route, parse_route, type Route } from '../routes/route';
import { useRoute } from '../routes/use-route';
import { focus_card, focus_prompt, go_with_focus, newest_turn, open_conversation, settle_focus, toggle_agents } from './app-actions';
import { focus_place, global_key_action, step_session, type KeyAction, type Tab } from './global-keys';
import { lazy_screen } from '../../ui/lazy-screen';
import { LiveAnnouncer } from '../../ui/announcer';
import { useScreenName } from './screen-name';
import { next_likely_view, preload_view, Screen } from './screens';
import { SidebarHost } from '../sidebar/sidebar-host';
import type { PaletteAction } from '../search/go-to';
import { has_pending_card } from '../../conversation/cards';
import { ProjectDialogHost } from '../../conversation/composer/project-dialog-host';
import { has_project_dialogs } from '../../conversation/composer/project-dialog';
import { markdown_library } from '../../conversation/renderers/markdown-lexer';
import { preload_session_parts } from '../../screens/session/session-view';
import { useUserKeybindings } from './user-keybindings';
import { read_tab, session_order, setup_settled, should_redirect_to_setup, tab_for_route, write_tab } from './tab';

// Parts of the frame that not every window shows load as chunks of their own.
const FullWindowViewer = lazy_screen(() => import('../../screens/files/full-window-viewer').then((m) => m.FullWindowViewer), null);
const SearchPaletteHost = lazy_screen(() => import('../search/palette-host').then((m) => m.SearchPaletteHost), null);
const PetLayer = lazy_screen(() => import('../../pets/layer/pet-layer').then((m) => m.PetLayer), null);

const RESIZE_SETTLE_MS = 400;
// A window's first screen may wait for its data (a session's task) before it draws its prompt box.
const BOOT_FOCUS_WAIT_MS = 10_000;
// Preloading waits for an idle moment, but no longer than this.
const IDLE_DEADLINE_MS = 5000;
// Where the engine has no idle callback, a pause after the screen is drawn.
const IDLE_FALLBACK_MS = 1500;
/** Views that work without a Supervisor. */
const WORKS_OFFLINE = new Set(['conversation', 'appearance']);

type Dialog = 'shortcuts' | 'palette' | null;

export function App() {
  return (
    <ChromeControls>
      <Frame />
    </ChromeControls>
  );
}

function Frame() {
  const { route, navigate } = useRoute();
  const store = useVantrelStore();
  const status = useStoreSelector((s) => s.status);
  const tasks = useStoreSelector((s) => s.tasks);
  const endpoints = useStoreSelector((s) => s.endpoints);
  const stopAll = useStopAll();
  const pauseAll = usePauseAll();
  const detached = route.window === true;
  const openTaskId = route.taskId ?? null;
  const online = status === 'online';

  const [dialog, setDialog] = useState<Dialog>(null);
  const [projectDialog, setProjectDialog] = useState<'open' | 'new' | null>(null);
  const [openFile, setOpenFile] = useState<unknown>(null);
  const sidebar = usePaneSize('sidebar');
  const [{ statusBar }] = useShellPrefs();

  // Keeps the shell's copy of tasks and projects fresh for the next start.
  const openTaskRef = useRef(openTaskId);
  openTaskRef.current = openTaskId;
  useEffect(() => persist_last_state(store, () => openTaskRef.current), [store]);

  // Prompt mode of the home composer.
  const [pickedMode, setPickedMode] = useState<TaskMode | null>(null);
  // The conversation screen will report its task's mode here; until then the default holds.
  const reportedMode: TaskMode | null = null;
  const mode: TaskMode = pickedMode ?? reportedMode ?? 'auto_edit';
  const settings = useKeyedQuery(online ? 'settings' : null, async (s) => s.api.getSettings());
  // A mode changed by a key is said aloud, since the key leaves the focus where it was.
  const [modeNews, setModeNews] = useState('');
  const cycleMode = useCallback(() => {
    const next = next_mode(mode, allow_autonomous(settings.data?.current));
    setPickedMode(next);
    setModeNews(`Mode: ${mode_label(next)}, ${mode_description(next)}`);
  }, [mode, settings.data]);

  useUserKeybindings(online, {
    cycleMode,
    openModels: () => navigate({ view: 'models', taskId: route.taskId ?? null }),
  });

  // Tabs: a chat or task route decides; elsewhere the stored tab holds.
  const [storedTab, setStoredTab] = useState<Tab>(read_tab);
  const tab = tab_for_route(route, tasks, storedTab);
  const onConversation = route.view === 'conversation' && Boolean(route.taskId || route.chat);
  useEffect(() => {
    if (onConversation && tab !== storedTab) {
      setStoredTab(tab);
      write_tab(tab);
    }
  }, [onConversation, tab, storedTab]);
  const chooseTab = useCallback(
    (next: Tab) => {
      setStoredTab(next);
      write_tab(next);
      navigate({ view: 'conversation', taskId: null });
      focus_prompt();
    },
    [navigate],
  );

  // A new installation lands on the setup guide, checked once after first going online.
  const firstRunChecked = useRef(false);
  useEffect(() => {
    if (detached || !online || firstRunChecked.current) return;
    firstRunChecked.current = true;
    if (should_redirect_to_setup(route, endpoints.map((e) => e.name), setup_settled())) navigate({ view: 'setup' });
  }, [detached, online, route, endpoints, navigate]);

  // A window opens with the cursor in its prompt box (or on its screen's heading): the page had no
  // focus at all, so typing went nowhere and the first Tab went to the skip link. After a route
  // change a focus that fell to the page (a ticket's link leaves with the list) goes to the new screen.
  const routeKey = format_route(route);
  useScreenName(routeKey, route.view);
  const opened = useRef(false);
  useEffect(() => {
    settle_focus(route.view, opened.current ? undefined : BOOT_FOCUS_WAIT_MS);
    opened.current = true;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- per route: its view is read with it
  }, [routeKey]);

  // A detached window remembers its size for the next one.
  useEffect(() => {
    if (!detached) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const resized = () => {
      clearTimeout(timer);
      timer = setTimeout(() => store_window_size(window.outerWidth, window.outerHeight), RESIZE_SETTLE_MS);
    };
    window.addEventListener('resize', resized);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('resize', resized);
    };
  }, [detached]);

  // Handlers read the latest route through a ref, so listeners stay installed.
  const latest = useRef({ route, tasks, tab, navigate, chooseTab, cycleMode, detached, stopAll });
  latest.current = { route, tasks, tab, navigate, chooseTab, cycleMode, detached, stopAll };

  useEffect(
    () =>
      on_shell_command((command) => {
        const { route: r, navigate: go } = latest.current;
        // As with the keys for the same screens: the focus goes with the user to the screen the menu
        // opened (a focus left in the sidebar kept Tab there).
        if (command === 'toggle-mission-control') go_with_focus(go, toggle_agents(r));
        else if (command === 'open-about' || command === 'check-updates') {
          go_with_focus(go, { ...parse_route('#/settings/about'), taskId: r.taskId ?? null });
          if (command === 'check-updates') void update_status_store.act('check');
        } else if (has_project_dialogs(store)) {
          setProjectDialog(command === 'open-folder' ? 'open' : 'new');
        }
      }),
    [store],
  );

  useEffect(() => {
    const opened = (event: Event) => setOpenFile((event as CustomEvent<unknown>).detail ?? true);
    window.addEventListener('vantrel:open-file', opened);
    return () => window.removeEventListener('vantrel:open-file', opened);
  }, []);

  useEffect(() => {
    const perform = (action: KeyAction) => {
      const { route: r, tasks: list, tab: t, navigate: go } = latest.current;
      switch (action.type) {
        case 'kill-switch':
          return latest.current.stopAll.toggle();
        case 'pause-resume':
          return pause_or_resume(r);
        case 'palette':
          return setDialog('palette');
        case 'shortcuts':
          return setDialog('shortcuts');
        case 'focus-prompt':
          if (r.view !== 'conversation') go(open_conversation(r));
          return focus_prompt();
        case 'pending-card':
          // A screen that shows cards waiting for the user (the inbox) keeps them in reach.
          if (r.view !== 'conversation' && !has_pending_card()) go(open_conversation(r));
          return focus_card();
        case 'new-session':
          go({ view: 'conversation', taskId: null });
          return focus_prompt();
        case 'toggle-agents':
          return go_with_focus(go, toggle_agents(r));
        case 'settings':
          return go_with_focus(go, { view: 'settings', taskId: r.taskId ?? null });
        case 'tab':
          return latest.current.chooseTab(action.tab);
        case 'cycle-mode':
          return latest.current.cycleMode();
        case 'home':
          go(open_conversation(r));
          return focus_prompt();
        case 'session': {
          const open = r.view === 'conversation' && r.taskId ? list.find((x) => x.id === r.taskId) : undefined;
          const next = step_session(session_order(list, t), open ? task_session_id(open) : null, action.step);
          if (next !== null) go({ view: 'conversation', taskId: newest_turn(list, next) });
        }
      }
    };
    const pause_or_resume = (r: Route) => {
      const task = latest.current.tasks.find((x) => x.id === r.taskId);
      if (!task) return;
      const done = task.pausedAt != null ? store.resumeTask(task.id) : store.pauseTask(task.id);
      done.catch(() => {});
    };
    const keydown = (event: KeyboardEvent) => {
      const { route: r, detached: alone } = latest.current;
      const action = global_key_action(event, {
        detached: alone,
        view: r.view,
        focus: focus_place(document.activeElement),
        singleKeys: read_shell_prefs().singleKeys,
      });
      if (!action) return;
      event.preventDefault();
      perform(action);
    };
    window.addEventListener('keydown', keydown);
    return () => window.removeEventListener('keydown', keydown);
  }, [store]);

  // Once the first lists are in and the page is idle: the pets, and what a session opened next needs
  // (the Markdown library every thread's text needs, the details pane). None holds the page's thread before then.
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    if (settled || !online) return;
    return when_idle(() => {
      setSettled(true);
      void markdown_library.load();
      preload_session_parts();
    });
  }, [settled, online]);
  // Then, when idle again, the chunk of the screen most likely opened next: earlier, its script and
  // its stylesheet arrived while the first lists were still being drawn, and held them up.
  const waiting = useStoreSelector((s) => s.approvals.some((a) => a.status === 'pending'));
  const nextView = next_likely_view(route.view, waiting);
  useEffect(() => {
    if (nextView && settled) return when_idle(() => preload_view(nextView));
  }, [nextView, settled]);

  const disabled = !online && !WORKS_OFFLINE.has(route.view);
  const style = { '--sidebar-w': `${sidebar.size}px` } as CSSProperties;
  const newSession = () => {
    navigate({ view: 'conversation', taskId: null });
    focus_prompt();
  };
  const paletteAction = (action: PaletteAction) => {
    if (action === 'new-session') newSession();
    else if (action === 'shortcuts') setDialog('shortcuts');
    else if (action === 'pause-all') pauseAll.toggle();
    else if (action === 'stop-all') stopAll.toggle();
  };
  const projectsAvailable = has_project_dialogs(store);
  const menu = (
    <AppMenu
      route={route}
      navigate={navigate}
      onNewSession={newSession}
      onShortcuts={() => setDialog('shortcuts')}
      onProject={projectsAvailable ? (kind) => setProjectDialog(kind === 'open' ? 'open' : 'new') : undefined}
    />
  );
  return (
    <div
      className="app app--calm"
      data-view={route.view}
      data-window={detached ? 'alone' : undefined}
      data-statusbar={statusBar ? 'on' : 'off'}
      data-mode={mode}
      style={style}
    >
      <a className="app__skip" href="#main-view" onClick={skip_to_main}>
        Skip to the main view
      </a>
      <FramePart name="stop banner" quiet>
        <StopBanner />
      </FramePart>
      {!detached && (
        <>
          <aside className="app__sidebar" id="app-sidebar" data-vantrel-sidebar>
            <FramePart name="sidebar">
              <SidebarHost
                tab={tab}
                onTab={chooseTab}
                menu={menu}
                onSearch={() => setDialog('palette')}
                onOpenFolder={projectsAvailable ? () => setProjectDialog('open') : undefined}
              />
            </FramePart>
          </aside>
          <Splitter
            label="Resize the sidebar"
            controls="app-sidebar"
            value={sidebar.size}
            min={sidebar.min}
            max={sidebar.max}
            onChange={sidebar.set}
            onReset={sidebar.reset}
          />
        </>
      )}
      <div className="app__main">
        {!detached && (
          <>
            <FramePart name="banners" quiet>
              {shell_info() !== null && <UpdateBanner />}
              <ImagesBanner />
              <StartupLineBar />
            </FramePart>
          </>
        )}
        <main id="main-view" className="app__view" tabIndex={-1}>
          <fieldset className="app__needs-supervisor" disabled={disabled}>
            <ScreenBoundary name={`screen ${route.view}`} resetKey={format_route(route)}>
              <Screen route={route} tab={tab} mode={mode} />
            </ScreenBoundary>
          </fieldset>
        </main>
      </div>
      {!detached && statusBar && (
        <FramePart name="status line" quiet>
          <StatusLine mode={mode} taskId={openTaskId} />
        </FramePart>
      )}
      <p className="v-sr-only" role="status" data-vantrel-mode-news>
        {modeNews}
      </p>
      {dialog === 'palette' && (
        <FramePart name="search">
          <SearchPaletteHost onClose={() => setDialog(null)} onAction={paletteAction} />
        </FramePart>
      )}
      {dialog === 'shortcuts' && (
        <FramePart name="shortcuts">
          <ShortcutsDialog onClose={() => setDialog(null)} />
        </FramePart>
      )}
      {projectDialog && (
        <FramePart name="project dialog">
          <ProjectDialogHost kind={projectDialog} onClose={() => setProjectDialog(null)} />
        </FramePart>
      )}
      {openFile !== null && (
        <FramePart name="file viewer">
          <FullWindowViewer request={openFile} onClose={() => setOpenFile(null)} />
        </FramePart>
      )}
      <FramePart name="spoken notices" quiet>
        <LiveAnnouncer />
        <SpokenNotices />
      </FramePart>
      {!detached && (
        <>
          <FramePart name="notices" quiet>
            <AutomationToasts />
            <ApprovalNotifications />
          </FramePart>
          {settled && (
            <FramePart name="pets">
              <PetLayer />
            </FramePart>
          )}
        </>
      )}
    </div>
  );
}

/** Runs `job` when the page has nothing else to do; gives the cancel. */
function when_idle(job: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(job, { timeout: IDLE_DEADLINE_MS });
    return () => window.cancelIdleCallback(id);
  }
  const id = setTimeout(job, IDLE_FALLBACK_MS);
  return () => clearTimeout(id);
}

/** A part of the frame outside the screen: a failure stays in its own place (unseen when `quiet`). */
function FramePart({ name, quiet = false, children }: { name: string; quiet?: boolean; children: ReactNode }) {
  return (
    <ScreenBoundary name={name} quiet={quiet}>
      {children}
    </ScreenBoundary>
  );
}

/** The skip link moves focus without touching the hash, which is the router's. */
function skip_to_main(event: MouseEvent<HTMLAnchorElement>) {
  event.preventDefault();
  document.getElementById('main-view')?.focus();
}
