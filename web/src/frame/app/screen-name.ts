import { useEffect, useRef } from 'react';

import { announce } from '../../ui/announcer';

// The name of what the window shows is its screen's heading: the page's title (and so the native
// window's, which follows it) carries it, and a change of screen is said by it. Moving the focus to
// the new screen alone gave the screen reader a landmark to read and no name.

export const APP_NAME = 'Vantrel';
const NAME_WAIT_MS = 3000;

/** The page title for a screen named `name`, or the app's name alone. */
export function page_title(name: string | null): string {
  const text = name?.replace(/\s+/g, ' ').trim();
  return text ? `${text} – ${APP_NAME}` : APP_NAME;
}

function shown_heading(view: string): string | null {
  if (document.querySelector('.app')?.getAttribute('data-view') !== view) return null;
  const heading = document.getElementById('main-view')?.querySelector('h1, h2');
  const text = heading?.textContent?.replace(/\s+/g, ' ').trim();
  return text ? text : null;
}

/**
 * Keeps the page's title on the shown screen's heading, and says the heading once the screen a
 * route change opened is drawn (not for the first screen: the window's own title is read then).
 */
export function useScreenName(routeKey: string, view: string): void {
  useEffect(() => {
    // Read in the observer's own callback, once per batch of changes: a frame asked for on each
    // change kept an idle page that updates a time or a count drawing frames for nothing.
    const retitle = () => {
      const name = shown_heading(view);
      const title = name ? page_title(name) : null;
      if (title && document.title !== title) document.title = title;
    };
    const main = document.getElementById('main-view');
    const watch = main ? new MutationObserver(retitle) : null;
    watch?.observe(main!, { childList: true, subtree: true, characterData: true });
    return () => watch?.disconnect();
  }, [view]);

  const opened = useRef(false);
  useEffect(() => {
    const first = !opened.current;
    opened.current = true;
    // The heading comes with the screen's first drawing, or later when it waits on data: watched
    // for its changes, not looked for in every frame.
    let watch: MutationObserver | null = null;
    const give_up = window.setTimeout(() => {
      watch?.disconnect();
      document.title = page_title(null);
    }, NAME_WAIT_MS);
    const look = () => {
      const name = shown_heading(view);
      if (!name) return false;
      window.clearTimeout(give_up);
      watch?.disconnect();
      document.title = page_title(name);
      if (!first) announce(name);
      return true;
    };
    const main = document.getElementById('main-view');
    if (!look() && main) {
      watch = new MutationObserver(() => void look());
      watch.observe(main, { childList: true, subtree: true, characterData: true });
    }
    return () => {
      window.clearTimeout(give_up);
      watch?.disconnect();
    };
  }, [routeKey, view]);
}
