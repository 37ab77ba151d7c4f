import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';

import { RestartNotice, Spinner } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export const RESTART_POLL_MS = 1000;
export const RESTART_WAIT_MS = 60_000;

export interface RestartAnswer {
  restartRequired: boolean;
  canRestart: boolean;
}

export type RestartState = 'idle' | 'restarting' | 'timed_out' | 'saved';

/**
 * A change the Supervisor applies at its next start: with `canRestart` the Supervisor is restarting, so the
 * data is read every second until it no longer says `restartRequired` (at most 60 s); without it the change
 * waits for a restart the user makes.
 */
export function useApplyWithRestart<T extends RestartAnswer>(reread: () => Promise<T>, onData: (data: T) => void) {
  const [state, setState] = useState<RestartState>('idle');
  const rereadRef = useRef(reread);
  rereadRef.current = reread;
  const onDataRef = useRef(onData);
  onDataRef.current = onData;
  const waiting = useRef<{ stop: boolean } | null>(null);

  useEffect(
    () => () => {
      if (waiting.current) waiting.current.stop = true;
    },
    [],
  );

  const wait = useCallback(() => {
    if (waiting.current) waiting.current.stop = true;
    const run = { stop: false };
    waiting.current = run;
    setState('restarting');
    const started = Date.now();
    const tick = async () => {
      if (run.stop) return;
      try {
        const data = await rereadRef.current();
        if (run.stop) return;
        onDataRef.current(data);
        if (!data.restartRequired) {
          setState('idle');
          return;
        }
      } catch {
        // down while it restarts: keep asking
      }
      if (run.stop) return;
      if (Date.now() - started >= RESTART_WAIT_MS) {
        setState('timed_out');
        return;
      }
      setTimeout(() => void tick(), RESTART_POLL_MS);
    };
    setTimeout(() => void tick(), RESTART_POLL_MS);
  }, []);

  /** Takes a save's answer. */
  const apply = useCallback(
    (answer: T) => {
      onDataRef.current(answer);
      if (answer.restartRequired && answer.canRestart) wait();
      else setState(answer.restartRequired ? 'saved' : 'idle');
    },
    [wait],
  );

  return { state, apply, wait, setState };
}

export type RestartPanel = 'accounts' | 'claude' | 'chatgpt';

const WAIT_TEXT: Record<RestartPanel, string> = {
  accounts: 'Restarting the Supervisor to apply it…',
  claude: 'Restarting the Supervisor to apply the change…',
  chatgpt: 'Restarting the Supervisor to apply the change…',
};

function yourself(panel: RestartPanel): ReactNode {
  if (panel === 'accounts') return 'Restart the Supervisor yourself to apply it.';
  if (panel === 'claude') {
    return (
      <>
        This Supervisor was not started by the app or <code>vantrel serve</code>: restart it yourself.
      </>
    );
  }
  return 'Restart it yourself.';
}

/** The banner of a change that waits for, or is going through, a restart. */
export function RestartBanner({
  panel,
  state,
  restartNow,
}: {
  panel: RestartPanel;
  state: RestartState;
  /** present when the Supervisor can be restarted from here */
  restartNow?: (() => Promise<unknown>) | null;
}) {
  if (state === 'idle') return null;
  if (state === 'restarting') {
    return (
      <div role="status" className="settings-panel__banner">
        <Spinner label="Restarting" /> {WAIT_TEXT[panel]}
        {panel === 'claude' && <span> Running tasks pause at a checkpoint and pick up again.</span>}
      </div>
    );
  }
  if (state === 'timed_out') {
    return (
      <ErrorLine error="The Supervisor has not come back yet; check that it is running." className="settings-panel__error" />
    );
  }
  return (
    <RestartNotice
      text={
        <>
          <span aria-hidden>↻</span> Saved. It applies when the Supervisor restarts.
        </>
      }
      restart={restartNow}
      without={yourself(panel)}
    />
  );
}
