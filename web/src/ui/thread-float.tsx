/** Where the cards that wait for the user stand from the view: out of sight above or below, or in it. */
export type NeedsAt = 'above' | 'below' | 'visible';

/**
 * The buttons over a conversation's foot: "Needs you" while something waits out of
 * sight, and "Jump to latest" once the view no longer follows the newest line.
 */
export function ThreadFloat({
  className,
  waiting,
  needsAt,
  onNeeds,
  following,
  onJump,
}: {
  className: string;
  waiting: boolean;
  needsAt: NeedsAt;
  onNeeds: () => void;
  following: boolean;
  onJump: () => void;
}) {
  return (
    <div className={className}>
      {waiting && needsAt !== 'visible' && (
        <button type="button" className="v-btn v-btn--primary v-btn--sm" onClick={onNeeds}>
          Needs you <span aria-hidden>{needsAt === 'below' ? '↓' : '↑'}</span>
        </button>
      )}
      {!following && (
        <button type="button" className="v-btn v-btn--secondary v-btn--sm" onClick={onJump}>
          <span aria-hidden>↓</span> Jump to latest
        </button>
      )}
    </div>
  );
}
