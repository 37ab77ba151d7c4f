import { useEffect, useRef, useState } from 'react';

import type { ModelPull } from '../../api/records/models';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';
import { pull_status } from './model-texts';
import { ErrorLine } from '../../ui/error-line';

export const PULL_POLL_MS = 700;

/**
 * "Download" through Ollama: polled every 700 ms while it runs; a failed poll
 * shows its message and keeps the last progress.
 */
export function ModelDownload({ tag, endpoint, name, onDone }: { tag: string; endpoint?: string | null; name: string; onDone?: () => void }) {
  const store = useVantrelStore();
  const [pull, setPull] = useState<ModelPull | null>(null);
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const done = useRef(onDone);
  done.current = onDone;
  const running = pull?.status === 'running';
  const id = pull?.id;

  useEffect(() => {
    if (!running || !id) return;
    let live = true;
    const timer = setInterval(() => {
      Promise.resolve()
        .then(() => store.api.getModelPull(id))
        .then(
          (p) => {
            if (!live) return;
            setError(null);
            setPull(p);
            if (p.status === 'done') done.current?.();
          },
          (e: unknown) => live && setError(error_message(e)),
        );
    }, PULL_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [running, id, store]);

  const start = async () => {
    setStarting(true);
    setError(null);
    try {
      setPull(await store.api.startModelPull(endpoint ? { tag, endpoint } : { tag }));
    } catch (e) {
      setError(error_message(e));
    } finally {
      setStarting(false);
    }
  };
  const cancel = async () => {
    if (!pull) return;
    try {
      setPull(await store.api.cancelModelPull(pull.id));
    } catch (e) {
      setError(error_message(e));
    }
  };

  return (
    <div className="models-pull">
      {!running && (
        <Button size="sm" disabled={starting} onClick={() => void start()} aria-label={`${pull ? 'Download again' : 'Download'} ${name}`}>
          {starting ? 'Starting…' : pull ? 'Download again' : 'Download'}
        </Button>
      )}
      {pull && (
        <div className="models-pull__state">
          {running && (
            <progress
              className="models-pull__bar"
              aria-label={`Downloading ${name}`}
              max={100}
              {...(pull.percent === null ? {} : { value: pull.percent })}
            />
          )}
          <span role="status" className="models-pull__text">
            {pull.status === 'done' ? 'Downloaded; it is on the endpoint now.' : pull_status(pull)}
          </span>
          {running && (
            <Button size="sm" variant="ghost" onClick={() => void cancel()} aria-label={`Cancel the download of ${name}`}>
              Cancel
            </Button>
          )}
        </div>
      )}
      <ErrorLine error={error} className="models-error" />
    </div>
  );
}
