import { useEffect, useMemo, useState } from 'react';
import type { CrewPlanRecord } from '../api/records/crew';
import type { Artifact, Task } from '../model/records';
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
    store.api.getBusinessApprovalLevel(repo ?? ''),
  );
}

export type ArtifactReport<T> =
  | { status: 'loading' }
  | { status: 'ready'; report: T | null }
  | { status: 'error'; error: string };

/** One report artifact read through `read` (null when it does not parse); the text is fetched once per id. */
export function useArtifactReport<T>(id: string, read: (text: string) => T | null): ArtifactReport<T> {
  const content = useArtifactContent(id);
  const text = content.status === 'ready' ? content.content : null;
  const report = useMemo(() => (text === null ? null : read(text)), [text, read]);
  if (content.status !== 'ready') return content;
  return { status: 'ready', report };
}

const CREW_PLAN_NAME = 'crew-plan.json';
const ENDED: ReadonlySet<string> = new Set(['done', 'failed', 'cancelled']);

/** The newest "crew-plan.json": the later `createdAt`, then the later in the list. */
export function newest_crew_plan(artifacts: readonly Artifact[]): Artifact | null {
  let newest: Artifact | null = null;
  for (const artifact of artifacts) {
    if (artifact.name !== CREW_PLAN_NAME) continue;
    if (newest === null || Date.parse(artifact.createdAt) >= Date.parse(newest.createdAt)) newest = artifact;
  }
  return newest;
}

export function is_crew_task(task: Task): boolean {
  return task.crew != null && task.crew.status !== 'solo';
}

/** A crew task's plan, from its newest plan artifact; null for a solo task and while it loads. */
export function useCrewPlan(task: Task | null): CrewPlanRecord | null {
  const store = useVantrelStore();
  const crew = task !== null && is_crew_task(task);
  const taskId = task?.id ?? null;
  const detail = useStoreSelector((s) => (taskId === null ? undefined : s.details[taskId]));
  const ended = task !== null && ENDED.has(task.state);
  useEffect(() => {
    if (!crew || taskId === null || detail !== undefined) return;
    (ended ? store.loadDetail(taskId) : store.loadTask(taskId)).catch(() => {});
  }, [crew, taskId, detail, ended, store]);
  const artifactId = crew && detail ? (newest_crew_plan(detail.artifacts)?.id ?? null) : null;
  const [held, setHeld] = useState<{ id: string; plan: CrewPlanRecord | null } | null>(null);
  useEffect(() => {
    if (artifactId === null) return;
    let current = true;
    store.crewPlan(artifactId).then(
      (plan) => current && setHeld({ id: artifactId, plan }),
      () => current && setHeld({ id: artifactId, plan: null }),
    );
    return () => {
      current = false;
    };
  }, [artifactId, store]);
  return held !== null && held.id === artifactId ? held.plan : null;
}
