import { useEffect } from 'react';

// What the screen reader is told without moving the focus. WebKitGTK passes on no change of text
// in place (a role=alert or role=status whose text is replaced stays silent) and an element inserted
// outside a live region (a new role=alert) is only a tree change; what it does deliver, with the
// text, is a new element added to a live region that is already in the page. So there is one such
// region, mounted with the frame, and every message is a new paragraph put in it.

const HOST = 'data-vantrel-announcer';
// A region made by the first message is too new to be watched: its first paragraph waits a moment.
const NEW_REGION_DELAY_MS = 250;

// The region sits in a closed shadow root: the screen reader reads it as part of the page, while the
// page's own text (and every query of it, a test's included) never meets a second copy of a message.
let held: { host: HTMLElement; live: HTMLElement } | null = null;
let said = '';

function region(): { live: HTMLElement; fresh: boolean } {
  if (held?.host.isConnected) return { live: held.live, fresh: false };
  const host = document.createElement('div');
  host.setAttribute(HOST, '');
  host.className = 'v-sr-only';
  const live = document.createElement('div');
  live.setAttribute('aria-live', 'assertive');
  host.attachShadow({ mode: 'closed' }).appendChild(live);
  document.body.appendChild(host);
  held = { host, live };
  return { live, fresh: true };
}

/** Says the text to the screen reader now, interrupting what it says; blank texts say nothing. */
export function announce(text: string): void {
  const message = text.trim();
  if (message === '' || typeof document === 'undefined') return;
  const { live, fresh } = region();
  const put = () => {
    const line = document.createElement('p');
    line.textContent = message;
    // Only the newest is kept: reading the page later finds one line, not a history.
    live.replaceChildren(line);
    said = message;
  };
  if (fresh) setTimeout(put, NEW_REGION_DELAY_MS);
  else put();
}

/** What the announcer said last: the region itself is out of the page's reach. */
export function last_announcement(): string {
  return said;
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
