import { useCallback, useEffect, useRef, useState } from 'react';
import type { DesignDetail } from '../../api/records/designs';
import { error_message, useVantrelStore } from '../../store/hooks';

export const POLL_MS = 1500;

/** A design's detail, re-loaded on demand and every beat while the design works; a failed load keeps the last good one. */
export function useDesign(id: string) {
  const store = useVantrelStore();
  const [detail, setDetail] = useState<DesignDetail | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const seq = useRef(0);
  const reload = useCallback(() => setRound((r) => r + 1), []);

  useEffect(() => {
    setDetail(null);
    setError(null);
  }, [id]);

  useEffect(() => {
    let current = true;
    const mine = ++seq.current;
    store.api.getDesign(id).then(
      (d) => {
        if (!current || mine !== seq.current) return;
        setDetail(d);
        setError(null);
      },
      (e: unknown) => current && setError(error_message(e)),
    );
    return () => {
      current = false;
    };
  }, [id, round, store]);

  const working = detail?.design.status === 'working';
  useEffect(() => {
    if (!working) return;
    const timer = setInterval(reload, POLL_MS);
    return () => clearInterval(timer);
  }, [working, reload]);

  return { detail, error, reload };
}
