import type { Step } from './records';

type Linked = Pick<Step, 'id' | 'parentStepId'>;

function ancestors(step: Linked, byId: ReadonlyMap<string, Linked>): Linked[] {
  const chain: Linked[] = [];
  const seen = new Set([step.id]);
  let parent = step.parentStepId ? byId.get(step.parentStepId) : undefined;
  // A loop in the parent links must not hang the page.
  while (parent && !seen.has(parent.id)) {
    chain.push(parent);
    seen.add(parent.id);
    parent = parent.parentStepId ? byId.get(parent.parentStepId) : undefined;
  }
  return chain;
}

/** Per step id, the number of its ancestors. */
export function step_depth(steps: Iterable<Linked>): Map<string, number> {
  const byId = new Map([...steps].map((s) => [s.id, s]));
  return new Map([...byId.values()].map((s) => [s.id, ancestors(s, byId).length]));
}

/**
 * Per nested step id, its top-most nested ancestor: the one directly under a
 * top-level step (a step directly under a top-level step is its own root).
 */
export function step_roots<S extends Linked>(steps: Iterable<S>): Map<string, S> {
  const byId = new Map([...steps].map((s) => [s.id, s]));
  const roots = new Map<string, S>();
  for (const s of byId.values()) {
    if (!s.parentStepId) continue;
    const chain = [s, ...ancestors(s, byId)] as S[];
    // The last element is the top-level step (or the last one found); the root sits just below it.
    const top = chain[chain.length - 1];
    const root = top && !top.parentStepId && chain.length > 1 ? chain[chain.length - 2] : top;
    if (root) roots.set(s.id, root);
  }
  return roots;
}
