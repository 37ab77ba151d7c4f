import { useEffect, useState } from 'react';
import { error_message, useStoreSelector, useVantrelStore } from './hooks';
import { useKeyedQuery } from './keyed-query';

export type ArtifactContent =
  | { status: 'loading' }
  | { status: 'ready'; content: string }
  | { status: 'error'; error: string };

const LOADING: ArtifactContent = { status: 'loading' };

/** Per artifact id its text; one fetch serves every screen. */
export function useArtifactContents(ids: readonly string[]): Readonly<Record<string, ArtifactContent>> {
  const store = useVantrelStore();
  const [held, setHeld] = useState<Readonly<Record<string, ArtifactContent>>>({});
  const joined = ids.join('\n');
  useEffect(() => {
    let current = true;
    for (const id of joined ? joined.split('\n') : []) {
      store.artifactContent(id).then(
        (content) => current && setHeld((h) => ({ ...h, [id]: { status: 'ready', content } })),
        (error: unknown) => current && setHeld((h) => ({ ...h, [id]: { status: 'error', error: error_message(error) } })),
      );
    }
    return () => {
      current = false;
    };
  }, [joined, store]);
  return Object.fromEntries(ids.map((id) => [id, held[id] ?? LOADING]));
}

export function useArtifactContent(id: string): ArtifactContent {
  return useArtifactContents([id])[id] ?? LOADING;
}

/** Automations and mailboxes, loaded once; the mailboxes' connection state is polled. */
export function useAutomations({ pollMs = 30000 }: { pollMs?: number } = {}) {
  const store = useVantrelStore();
  const automations = useStoreSelector((s) => s.automations);
  const mailboxes = useStoreSelector((s) => s.mailboxes);
  useEffect(() => {
    store.loadAutomations().catch(() => {});
    store.loadMailboxes().catch(() => {});
    const timer = setInterval(() => store.loadMailboxes().catch(() => {}), pollMs);
    return () => clearInterval(timer);
  }, [store, pollMs]);
  return { automations, mailboxes, loading: automations === null };
}

export function useAutomationRuns(name: string) {
  const store = useVantrelStore();
  const runs = useStoreSelector((s) => s.automationRuns[name]);
  useEffect(() => {
    store.loadAutomationRuns(name).catch(() => {});
  }, [store, name]);
  return { runs: runs ?? [], loading: runs === undefined };
}

/** Whether the session may skip permission asks; false until known. */
export function useSessionBypass(sessionId: string): boolean {
  const store = useVantrelStore();
  const bypass = useStoreSelector((s) => s.bypassBySession[sessionId]);
  useEffect(() => {
    if (bypass === undefined) void store.loadBypass(sessionId);
  }, [store, sessionId, bypass]);
  return bypass ?? false;
}

export function useBusinessApprovalLevel(repo: string | null) {
  const version = useStoreSelector((s) => s.businessLevelVersion);
  return useKeyedQuery(repo === null ? null : `biz-level:${repo}:${version}`, (store) =>
    store.screenApi('getBusinessApprovalLevel')(repo ?? ''),
  );
}
