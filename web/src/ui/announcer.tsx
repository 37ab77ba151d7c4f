import { useEffect } from 'react';

// What the screen reader is told without moving the focus. WebKitGTK passes on no change of text
// in place (a role=alert or role=status whose text is replaced stays silent) and an element inserted
// outside a live region (a new role=alert) is only a tree change; what it does deliver, with the
// text, is a new element added to a live region that is already in the page. So there is one such
// region, mounted with the frame, and every message is a new paragraph put in it.

const REGION = 'data-vantrel-announcer';
// A region made by the first message is too new to be watched: its first paragraph waits a moment.
const NEW_REGION_DELAY_MS = 250;

function region(): { el: HTMLElement; fresh: boolean } {
  const found = document.querySelector<HTMLElement>(`[${REGION}]`);
  if (found) return { el: found, fresh: false };
  const el = document.createElement('div');
  el.setAttribute(REGION, '');
  el.setAttribute('aria-live', 'assertive');
  el.className = 'v-sr-only';
  document.body.appendChild(el);
  return { el, fresh: true };
}

/** Says the text to the screen reader now, interrupting what it says; blank texts say nothing. */
export function announce(text: string): void {
  const message = text.trim();
  if (message === '' || typeof document === 'undefined') return;
  const { el, fresh } = region();
  const put = () => {
    const line = document.createElement('p');
    line.textContent = message;
    // Only the newest is kept: reading the page later finds one line, not a history.
    el.replaceChildren(line);
  };
  if (fresh) setTimeout(put, NEW_REGION_DELAY_MS);
  else put();
}

/** Mounts the live region with the page, so the first message already lands in a watched region. */
export function LiveAnnouncer() {
  useEffect(() => {
    region();
  }, []);
  return null;
}

/** Announces the text each time it changes to a new, non-blank value. */
export function useAnnounce(text: string | null | undefined): void {
  useEffect(() => {
    if (text) announce(text);
  }, [text]);
}
