// The lead and lanes of the crew board on screen, for the pets layer: no store, one value at a time.
// Read it with `read_crew_feed()`, follow it with `follow_crew_feed(listener)` or the window event.

export const CREW_FEED_EVENT = 'vantrel:crew-lanes';

export interface CrewFeedMember {
  /** "lead" or the helper's id */
  key: string;
  name: string;
  colour: string | null;
  look: string;
  /** the lane state's pet word: working, waiting for you, waiting for a slot, done, failed, stopped, or the state */
  petState: string;
  mood: string;
  subagents: number;
  /** where the pet stands: the lane, its row and its avatar */
  perch: string;
  rowPerch: string;
  avatarPerch: string;
}

export interface CrewFeed {
  taskId: string;
  lead: CrewFeedMember & { asking: boolean; working: boolean };
  lanes: CrewFeedMember[];
}

let current: CrewFeed | null = null;
const listeners = new Set<(feed: CrewFeed | null) => void>();

export function read_crew_feed(): CrewFeed | null {
  return current;
}

export function follow_crew_feed(listener: (feed: CrewFeed | null) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const same = (a: CrewFeed | null, b: CrewFeed | null) => JSON.stringify(a) === JSON.stringify(b);

/** Publishes the board's crew (null when no board is shown); a repeat of the same crew is not announced. */
export function publish_crew_feed(feed: CrewFeed | null): void {
  if (same(current, feed)) return;
  current = feed;
  for (const l of listeners) l(feed);
  if (typeof window !== 'undefined') window.dispatchEvent(new CustomEvent(CREW_FEED_EVENT, { detail: feed }));
}

export const CHOSEN_MS = 1600;

/**
 * A crew member chosen on the pets' crew strip: its row scrolls into view and is marked for a moment;
 * without a row on screen, the plan scrolls into view instead. Gives the element it showed, if any.
 */
export function choose_crew_member(taskId: string, key: string, root: ParentNode = document): Element | null {
  const perch = (name: string) => root.querySelector(`[data-vantrel-perch="${CSS.escape(name)}"]`);
  const row = perch(`crew-row:${taskId}:${key}`) ?? perch(`lane:${taskId}:${key}`);
  const shown = row ?? perch('crew-plan');
  if (!shown) return null;
  // A folded row opens to be seen.
  const folded = row?.closest('details');
  if (folded && !folded.open) folded.open = true;
  shown.scrollIntoView?.({ block: 'nearest' });
  if (row) {
    const marked = row.closest('[data-vantrel-perch^="lane:"]') ?? row;
    marked.setAttribute('data-chosen', '');
    setTimeout(() => marked.removeAttribute('data-chosen'), CHOSEN_MS);
  }
  return shown;
}
