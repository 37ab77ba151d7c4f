import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import type { Task } from '../../api/records/task';
import { is_pausing, task_state_info } from '../../model/task-states';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';
import type { KillSwitch } from '../../store/state';
import type { VantrelStore } from '../../store/store';
import { ConfirmDialog } from '../../ui';
import { read_local_json, remove_local, write_local } from '../../store/local-storage';
import './chrome.css';

export interface StopAllController {
  engaged: boolean;
  killSwitch: KillSwitch | null;
  ask: (kind: 'engage' | 'release') => void;
  toggle: () => void;
}

export interface PauseAllController {
  available: boolean;
  allPaused: boolean;
  busy: boolean;
  error: string | null;
  label: string;
  hint: string;
  toggle: () => void;
}

export const PAUSE_ALL_HINT = 'Running tasks finish; nothing new starts until you resume. Stop all stops everything at once.';

const STOP_TEXTS = {
  engage: {
    title: 'Stop every agent and cut sandbox networking?',
    message: 'Every running agent stops and every sandbox loses its network within seconds. Nothing starts again until you press Start.',
    confirm: 'Stop everything',
    tone: 'danger',
  },
  release: {
    title: 'Start again?',
    message: 'Agents may run again and sandboxes get their network back.',
    confirm: 'Start',
    tone: 'primary',
  },
} as const;

// ---- the tasks "Pause all" paused, so "Resume all" resumes only those ----

export const PAUSED_BY_ALL_KEY = 'vantrel.paused-by-all';

export function read_paused_by_all(): string[] | null {
  const raw = read_local_json(PAUSED_BY_ALL_KEY);
  return Array.isArray(raw) ? raw.filter((x): x is string => typeof x === 'string') : null;
}

function write_paused_by_all(ids: readonly string[] | null) {
  if (ids === null) remove_local(PAUSED_BY_ALL_KEY);
  else write_local(PAUSED_BY_ALL_KEY, JSON.stringify(ids));
}

// A running task pauses after its current step; until then it counts as paused for the record.
const held = (task: Task) => task.pausedAt != null || is_pausing(task);

/** An id leaves the record once its task is seen running again, whoever resumed it. */
export function prune_paused_by_all(tasks: readonly Task[]): void {
  const ids = read_paused_by_all();
  if (!ids) return;
  const byId = new Map(tasks.map((t) => [t.id, t]));
  const kept = ids.filter((id) => {
    const task = byId.get(id);
    return task === undefined || held(task);
  });
  if (kept.length !== ids.length) write_paused_by_all(kept);
}

const is_active = (task: Task) => task_state_info(task.state).group === 'active';

export async function pause_all(store: VantrelStore): Promise<void> {
  await store.pauseWorkers();
  const targets = store.getState().tasks.filter((t) => is_active(t) && t.pausedAt == null);
  const paused: string[] = [];
  await Promise.all(
    targets.map((t) =>
      store.pauseTask(t.id).then(
        () => void paused.push(t.id),
        () => {},
      ),
    ),
  );
  write_paused_by_all([...new Set([...(read_paused_by_all() ?? []), ...paused])]);
}

export async function resume_all(store: VantrelStore): Promise<void> {
  await store.resumeWorkers();
  const ids = read_paused_by_all();
  if (ids) {
    const byId = new Map(store.getState().tasks.map((t) => [t.id, t]));
    const targets = ids.filter((id) => {
      const task = byId.get(id);
      return task !== undefined && held(task);
    });
    await Promise.all(targets.map((id) => store.resumeTask(id).catch(() => {})));
  }
  write_paused_by_all(null);
}

// ---- one instance of each controller for the whole window ----

interface Controls {
  stopAll: StopAllController;
  pauseAll: PauseAllController;
}

const ControlsContext = createContext<Controls | null>(null);

export function ChromeControls({ children }: { children?: ReactNode }) {
  const store = useVantrelStore();
  const killSwitch = useStoreSelector((s) => s.killSwitch);
  const workers = useStoreSelector((s) => s.workers);
  const tasks = useStoreSelector((s) => s.tasks);
  const engaged = killSwitch?.engaged === true;

  useEffect(() => prune_paused_by_all(tasks), [tasks]);

  const [asking, setAsking] = useState<'engage' | 'release' | null>(null);
  const [stopBusy, setStopBusy] = useState(false);
  const [stopError, setStopError] = useState<string | null>(null);
  const ask = useCallback((kind: 'engage' | 'release') => {
    setStopError(null);
    setAsking(kind);
  }, []);
  const engagedRef = useRef(engaged);
  engagedRef.current = engaged;
  const toggle = useCallback(() => ask(engagedRef.current ? 'release' : 'engage'), [ask]);

  const confirmStop = async () => {
    if (!asking) return;
    setStopBusy(true);
    setStopError(null);
    try {
      await (asking === 'engage' ? store.engageKillSwitch() : store.releaseKillSwitch());
      setAsking(null);
    } catch (failure) {
      setStopError(error_message(failure));
    } finally {
      setStopBusy(false);
    }
  };

  const [pauseBusy, setPauseBusy] = useState(false);
  const [pauseError, setPauseError] = useState<string | null>(null);
  const allPaused = workers?.allPaused === true;
  const pauseToggle = useCallback(() => {
    setPauseError(null);
    setPauseBusy(true);
    const run = store.getState().workers?.allPaused ? resume_all(store) : pause_all(store);
    run.catch((failure: unknown) => setPauseError(error_message(failure))).finally(() => setPauseBusy(false));
  }, [store]);

  const value = useMemo<Controls>(
    () => ({
      stopAll: { engaged, killSwitch, ask, toggle },
      pauseAll: {
        available: workers !== null,
        allPaused,
        busy: pauseBusy,
        error: pauseError,
        label: allPaused ? 'Resume all' : 'Pause all',
        hint: PAUSE_ALL_HINT,
        toggle: pauseToggle,
      },
    }),
    [engaged, killSwitch, ask, toggle, workers, allPaused, pauseBusy, pauseError, pauseToggle],
  );

  const texts = asking ? STOP_TEXTS[asking] : null;
  return (
    <ControlsContext.Provider value={value}>
      {children}
      {texts && (
        <ConfirmDialog
          title={texts.title}
          message={texts.message}
          confirmLabel={texts.confirm}
          tone={texts.tone}
          busy={stopBusy}
          error={stopError}
          onConfirm={() => void confirmStop()}
          onCancel={() => setAsking(null)}
        />
      )}
    </ControlsContext.Provider>
  );
}

function useControls(): Controls {
  const controls = useContext(ControlsContext);
  if (!controls) throw new Error('Chrome controls are used inside <ChromeControls>');
  return controls;
}

export const useStopAll = (): StopAllController => useControls().stopAll;
export const usePauseAll = (): PauseAllController => useControls().pauseAll;
