import { useCallback, useEffect, useState } from 'react';

import type { VantrelStore } from '../../store/store';
import { error_message, useStoreSelector, useVantrelStore } from '../../store/hooks';

const SIGN_IN_OPS = ['startMailboxSignIn', 'getMailboxSignIn', 'finishMailboxSignIn', 'cancelMailboxSignIn', 'signOutMailbox'] as const;

export const can_sign_in = (store: VantrelStore) => SIGN_IN_OPS.every((n) => store.offers(n));

/** Automations and mailboxes from the store, with the load's own error; mailboxes refresh every 30 s. */
export function useAutomationList(pollMs = 30_000) {
  const store = useVantrelStore();
  const automations = useStoreSelector((s) => s.automations);
  const mailboxes = useStoreSelector((s) => s.mailboxes);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    let current = true;
    setError(null);
    store.loadAutomations().catch((e: unknown) => current && setError(error_message(e)));
    store.loadMailboxes().catch(() => {});
    const timer = setInterval(() => store.loadMailboxes().catch(() => {}), pollMs);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, [store, pollMs, round]);
  const reload = useCallback(() => setRound((r) => r + 1), []);
  return { automations, mailboxes, error, reload };
}

export function useRuns(name: string) {
  const store = useVantrelStore();
  const runs = useStoreSelector((s) => s.automationRuns[name]);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    let current = true;
    setError(null);
    store.loadAutomationRuns(name).catch((e: unknown) => current && setError(error_message(e)));
    return () => {
      current = false;
    };
  }, [store, name, round]);
  const reload = useCallback(() => setRound((r) => r + 1), []);
  return { runs: runs ?? null, error, reload };
}
