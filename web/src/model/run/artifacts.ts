import { safe_external_url } from '../../api/safe-url';
import type { Artifact, Task, TaskDetail } from '../records';
import { is_ended } from '../task-states';
import { clip } from '../text/grapheme';
import type { BlockOf, ThreadBlock } from '../thread-block';
import { ms, PREVIEWS_MAX } from './stages';
import { first_line } from './subagents';

// The plan note, the local addresses the tools printed and the run panel's artifacts.

export function plan_note(task: Pick<Task, 'mode' | 'title' | 'prompt'>, detail: Pick<TaskDetail, 'steps' | 'artifacts'> | null | undefined): string | null {
  if (task.mode === 'ask') return null;
  if (detail?.artifacts.some((a) => a.kind === 'plan')) return null;
  if (detail?.steps.some((s) => s.role === 'planner')) return null;
  const title = task.title.trim() || first_line(task.prompt);
  return title ? clip(`Plan: ${title}`, 140) : null;
}

export interface PreviewAddress {
  port: number;
  path: string;
  label: string;
  url: string;
}

const PREVIEW = /\bhttps?:\/\/(?:localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1\]):(\d{2,5})(\/[^\s"'<>`)\]]*)?/g;

/**
 * Local addresses the task's tools printed, newest first, each port once. The
 * page's own port is left out: a link there would open the app itself.
 */
export function preview_addresses(blocks: readonly ThreadBlock[], knownPorts: readonly number[] = [], ownPort?: number | null): PreviewAddress[] {
  const found = new Map<number, string>();
  const tools = blocks.filter((b): b is BlockOf<'tool'> => b.kind === 'tool' && !/browser/i.test(b.call.name));
  for (const b of [...tools].reverse()) {
    const texts = [b.live ?? '', b.result?.preview ?? ''];
    for (const text of texts) {
      const hits = [...text.matchAll(PREVIEW)].reverse();
      for (const m of hits) {
        const port = Number(m[1]);
        if (port < 1 || port > 65535 || port === ownPort || found.has(port)) continue;
        found.set(port, (m[2] ?? '/').replace(/[.,;:]+$/, '') || '/');
      }
    }
  }
  for (const p of knownPorts) if (!found.has(p) && p !== ownPort) found.set(p, '/');
  return [...found]
    .slice(0, PREVIEWS_MAX)
    .map(([port, path]) => ({ port, path, label: `localhost:${port}${path}`, url: `http://localhost:${port}${path}` }));
}

const newest = (a: Pick<Artifact, 'createdAt'>, b: Pick<Artifact, 'createdAt'>) => ms(b.createdAt) - ms(a.createdAt);

export function browser_screenshots(artifacts: readonly Artifact[], browserSession?: string | null): Artifact[] {
  const prefix = browserSession ? `browser-tool-${browserSession}` : 'browser-tool-';
  return artifacts.filter((a) => a.kind === 'screenshot' && a.name.startsWith(prefix)).sort(newest);
}

export function latest_artifact(artifacts: readonly Artifact[], kind: Artifact['kind']): Artifact | null {
  let best: Artifact | null = null;
  for (const a of artifacts) if (a.kind === kind && (!best || ms(a.createdAt) >= ms(best.createdAt))) best = a;
  return best;
}

export function folder_diffs(artifacts: readonly Artifact[]): { repo: string; artifact: Artifact }[] {
  const byName = new Map<string, Artifact>();
  for (const a of artifacts) {
    if (a.kind !== 'dir_diff') continue;
    const held = byName.get(a.name);
    if (!held || ms(a.createdAt) >= ms(held.createdAt)) byName.set(a.name, a);
  }
  return [...byName.values()].map((a) => ({ repo: a.name.replace(/\.diff$/, ''), artifact: a }));
}

export function pr_link(
  task: Pick<Task, 'repo' | 'reviewOf' | 'base'>,
  tasks: readonly Pick<Task, 'repo' | 'reviewOf'>[] = [],
): { text: string; url: string | null } | null {
  if (task.reviewOf) return { text: `Review of PR #${task.reviewOf.number}`, url: safe_external_url(task.reviewOf.url) };
  if (!task.base) return null;
  const n = /^refs\/(?:pull|merge-requests)\/(\d+)\//.exec(task.base.fetchRef)?.[1];
  const review = n ? tasks.find((t) => t.repo === task.repo && t.reviewOf && String(t.reviewOf.number) === n) : undefined;
  return {
    text: `Fix for ${n ? `PR #${n}` : 'a PR'} into ${task.base.ref}`,
    url: review?.reviewOf ? safe_external_url(review.reviewOf.url) : null,
  };
}

export function walkthrough(task: Pick<Task, 'mode' | 'kind' | 'state'>, artifacts: readonly Artifact[]): Artifact | null {
  const finished = is_ended(task as Task);
  if (!((finished && task.mode === 'ask') || task.kind === 'general')) return null;
  return latest_artifact(artifacts, 'walkthrough');
}

export const deliverables = (artifacts: readonly Artifact[]) => [...new Set(artifacts.filter((a) => a.kind === 'deliverable').map((a) => a.name))];

export const BROWSER_POLL_MS = 1000;

/** The browser panel keeps its last frame when a newer answer for the same source has none. */
export function next_browser_frame<F extends { source: string; frame: string | null }>(prev: F | null, next: F): F {
  return next.frame === null && prev !== null && prev.source === next.source && prev.frame !== null ? prev : next;
}
