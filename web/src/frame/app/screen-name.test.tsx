import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { last_announcement } from '../../ui/announcer';
import { page_title, useScreenName } from './screen-name';

function Frame({ routeKey, view, heading }: { routeKey: string; view: string; heading: string }) {
  useScreenName(routeKey, view);
  return (
    <div className="app" data-view={view}>
      <main id="main-view">
        <h2>{heading}</h2>
      </main>
    </div>
  );
}

const frames = () => act(async () => void (await new Promise((r) => requestAnimationFrame(() => r(null)))));

describe('the screen’s name', () => {
  it.each([
    ['Inbox', 'Inbox – Vantrel'],
    ['  Fix   the login ', 'Fix the login – Vantrel'],
    [null, 'Vantrel'],
    ['   ', 'Vantrel'],
  ])('%j titles the page %j', (name, title) => {
    expect(page_title(name)).toBe(title);
  });

  it('titles the page after the shown heading and says it on a change of screen, not as the window opens', async () => {
    const view = render(<Frame routeKey="#/inbox" view="inbox" heading="Inbox" />);
    await frames();
    expect(document.title).toBe('Inbox – Vantrel');
    expect(last_announcement()).not.toContain('Inbox');
    view.rerender(<Frame routeKey="#/settings" view="settings" heading="Settings" />);
    await frames();
    expect(document.title).toBe('Settings – Vantrel');
    await vi.waitFor(() => expect(last_announcement()).toBe('Settings'));
    // A heading that changes later (a session's title arriving) retitles the window.
    view.rerender(<Frame routeKey="#/settings" view="settings" heading="Settings › Models" />);
    await vi.waitFor(() => expect(document.title).toBe('Settings › Models – Vantrel'));
  });
});
