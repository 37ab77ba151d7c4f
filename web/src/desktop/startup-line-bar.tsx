import { useEffect, useState, useSyncExternalStore } from 'react';

import { useStoreSelector, useVantrelStore } from '../store/hooks';
import type { VantrelStore } from '../store/store';
import { Button, Spinner, cx } from '../ui';
import { shell_info } from './shell';
import { HEALTH_POLL_MS, hung_line, startup_line, StartupLoop } from './startup-line';
import { shell_start_supervisor, shell_supervisor_status, type SupervisorStatus } from './supervisor';

// One loop per page, so its single start request survives remounts.
let page_loop: { store: VantrelStore; loop: StartupLoop } | null = null;
function loop_for(store: VantrelStore): StartupLoop {
  if (page_loop?.store !== store) {
    page_loop?.loop.stop();
    const loop = new StartupLoop({
      status: shell_supervisor_status,
      start: shell_start_supervisor,
      retryNow: () => void store.retryNow().catch(() => {}),
      now: () => Date.now(),
    });
    page_loop = { store, loop };
  }
  return page_loop.loop;
}

/** Text with `code` spans, as the line's texts are written. */
function with_code(text: string) {
  return text.split('`').map((part, i) => (i % 2 === 1 ? <code key={i}>{part}</code> : part));
}

/**
 * While the page is connected, the shell is asked now and then how the Supervisor is: an engine
 * that stopped answering keeps the event socket open, so the page alone would never notice.
 */
function useWatchedStatus(enabled: boolean): [SupervisorStatus | null, (s: SupervisorStatus) => void] {
  const [status, setStatus] = useState<SupervisorStatus | null>(null);
  useEffect(() => {
    if (!enabled) {
      setStatus(null);
      return;
    }
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const ask = () => {
      shell_supervisor_status().then(
        (s) => live && setStatus(s),
        () => {},
      ).finally(() => {
        if (live) timer = setTimeout(ask, HEALTH_POLL_MS);
      });
    };
    ask();
    return () => {
      live = false;
      if (timer !== null) clearTimeout(timer);
    };
  }, [enabled]);
  return [status, setStatus];
}

/** The line above the main view while the Supervisor is not online (main window only). */
export function StartupLineBar() {
  const store = useVantrelStore();
  const connection = useStoreSelector((s) => s.status);
  const shell = shell_info() !== null;
  const loop = loop_for(store);
  const facts = useSyncExternalStore(loop.subscribe, loop.getState, loop.getState);
  const [showLog, setShowLog] = useState(false);
  const online = connection === 'online';
  const [watched, setWatched] = useWatchedStatus(shell && online);
  const [restarting, setRestarting] = useState(false);

  useEffect(() => {
    if (!shell || online) return;
    loop.run();
    return () => loop.stop();
  }, [loop, shell, online]);

  const line = (online ? hung_line(watched) : null) ?? startup_line({ connection, shell, ...facts });
  const restart = () => {
    setRestarting(true);
    shell_start_supervisor().then(setWatched, () => {}).finally(() => setRestarting(false));
  };
  if (line.kind === 'hidden') return null;
  const log = line.kind === 'slow' || line.kind === 'failed' ? line.log : [];
  const failed = line.kind === 'failed' || line.kind === 'hung';
  return (
    <div role={failed ? 'alert' : 'status'} className={cx('startup-line', `startup-line--${line.kind}`)}>
      <div className="startup-line__row">
        {line.kind === 'starting' && <Spinner label="Starting Vantrel" />}
        <span className="startup-line__text">{with_code(line.text)}</span>
        {log.length > 0 && (
          <Button size="sm" variant="ghost" onClick={() => setShowLog((v) => !v)}>
            {showLog ? 'Hide log' : 'Show log'}
          </Button>
        )}
        {line.kind === 'hung' && line.restart && (
          <Button size="sm" disabled={restarting} onClick={restart}>
            {restarting ? 'Restarting…' : 'Restart the Supervisor'}
          </Button>
        )}
        {line.kind === 'failed' && line.retry && (
          <Button size="sm" onClick={() => loop.tryAgain()}>
            Try again
          </Button>
        )}
      </div>
      {showLog && log.length > 0 && <pre className="startup-line__log">{log.join('\n')}</pre>}
    </div>
  );
}
