// Whether the thread view keeps to its bottom as blocks arrive.

export interface FollowState {
  following: boolean;
  /** scrollTop at the last scroll seen */
  lastTop: number;
}

export type FollowEvent =
  | { type: 'reset' | 'jump' }
  | { type: 'resize'; top: number }
  | { type: 'scroll'; top: number; distanceToBottom: number };

const NEAR_BOTTOM_PX = 80;

/** The next state, and whether the view should now scroll to its bottom. */
export function follow_step(state: FollowState, ev: FollowEvent): FollowState & { toBottom: boolean } {
  switch (ev.type) {
    case 'reset':
    case 'jump':
      return { ...state, following: true, toBottom: true };
    case 'resize':
      return state.following ? { ...state, toBottom: true } : { following: false, lastTop: ev.top, toBottom: false };
    case 'scroll': {
      let following = state.following;
      if (ev.distanceToBottom < NEAR_BOTTOM_PX) following = true;
      else if (ev.top < state.lastTop - 1) following = false;
      return { following, lastTop: ev.top, toBottom: false };
    }
  }
}

/** Where an item lies relative to the view, so the view can offer to jump to it. */
export function item_position(
  item: { top: number; bottom: number },
  view: { top: number; bottom: number },
): 'above' | 'below' | 'visible' {
  if (item.bottom <= view.top) return 'above';
  if (item.top >= view.bottom) return 'below';
  return 'visible';
}
