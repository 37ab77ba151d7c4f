import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { follow_step, type FollowEvent, type FollowState } from '../../model/thread-follow';
import { motion_allowed } from '../renderers/appearance';
import { reveal_step } from './thread-window';

export type ScrollMove = { top: number; behavior: 'smooth' | 'instant' };

/**
 * Folds one event into the follow state and says how to move: smoothly only for a short move
 * (within one viewport height) when motion is allowed, else a jump.
 */
export function follow_scroll(
  state: FollowState,
  ev: FollowEvent,
  box: { scrollTop: number; scrollHeight: number; clientHeight: number },
  motion: boolean,
): { state: FollowState; move: ScrollMove | null } {
  const next = follow_step(state, ev);
  const { toBottom, ...kept } = next;
  if (!toBottom) return { state: kept, move: null };
  const top = Math.max(0, box.scrollHeight - box.clientHeight);
  const near = Math.abs(top - box.scrollTop) <= box.clientHeight;
  const jump = ev.type === 'reset' || ev.type === 'jump';
  return { state: kept, move: { top, behavior: !jump && near && motion ? 'smooth' : 'instant' } };
}

/** Keeps a scrolling element at its bottom while the user has not scrolled away; says whether it follows. */
export function useFollowScroll(ref: RefObject<HTMLElement | null>, resetKey: string, contentKey: string) {
  const state = useRef<FollowState>({ following: true, lastTop: 0 });
  const [following, setFollowing] = useState(true);
  const apply = useCallback(
    (ev: FollowEvent) => {
      const el = ref.current;
      if (!el) return;
      const { state: next, move } = follow_scroll(state.current, ev, el, motion_allowed());
      const was = state.current.following;
      state.current = next;
      // most scroll events change nothing; a state update would still draw the thread again
      if (next.following !== was) setFollowing(next.following);
      if (move) {
        if (typeof el.scrollTo === 'function') el.scrollTo({ top: move.top, behavior: move.behavior });
        else el.scrollTop = move.top;
      }
    },
    [ref],
  );
  useLayoutEffect(() => apply({ type: 'reset' }), [resetKey, apply]);
  // Growth is heard from the observer, which reports once the browser has laid the page out for
  // the frame and before it paints: read right after a change, the scroll position cost a layout
  // of the whole thread of its own.
  const observer = useRef<ResizeObserver | null>(null);
  const content = useRef<Element | null>(null);
  // a change not yet followed: a scroll seen before the observer reports it is the browser
  // keeping the old position in a longer (or shorter) thread, not the user leaving the end
  const unfollowed = useRef(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const grown = () => {
      unfollowed.current = false;
      apply({ type: 'resize', top: el.scrollTop });
    };
    const onScroll = () => {
      if (unfollowed.current) return grown();
      apply({ type: 'scroll', top: el.scrollTop, distanceToBottom: el.scrollHeight - el.clientHeight - el.scrollTop });
    };
    el.addEventListener('scroll', onScroll, { passive: true });
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(grown) : null;
    observer.current = ro;
    ro?.observe(el);
    content.current = el.firstElementChild;
    if (content.current) ro?.observe(content.current);
    return () => {
      el.removeEventListener('scroll', onScroll);
      ro?.disconnect();
      observer.current = null;
      content.current = null;
    };
  }, [apply, ref]);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (!observer.current) return apply({ type: 'resize', top: el.scrollTop });
    unfollowed.current = state.current.following;
    const now = el.firstElementChild;
    if (now === content.current) return;
    if (content.current) observer.current.unobserve(content.current);
    content.current = now;
    if (now) observer.current.observe(now);
  }, [contentKey, apply, ref]);
  const jump = useCallback(() => apply({ type: 'jump' }), [apply]);
  return { following, jump };
}

/** Looks for a step's heading a few times while it mounts, then centres and marks it. */
export async function scroll_to_step(stepId: string, fallbackIds: readonly string[] = [], tries = 20, gapMs = 100): Promise<boolean> {
  const ids = [stepId, ...fallbackIds].map((id) => `step-${id}`);
  for (let i = 0; i < tries; i += 1) {
    const el = ids.map((id) => document.getElementById(id)).find((e) => e !== null);
    if (el) {
      el.scrollIntoView({ block: 'center', behavior: motion_allowed() ? 'smooth' : 'auto' });
      el.classList.add('is-focused');
      setTimeout(() => el.classList.remove('is-focused'), 1_600);
      return true;
    }
    // a long thread draws only the rows near its view
    reveal_step([stepId, ...fallbackIds]);
    await new Promise((r) => setTimeout(r, gapMs));
  }
  return false;
}
