import { act, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { announce, last_announcement, LiveAnnouncer } from './announcer';

const host = () => document.querySelector<HTMLElement>('[data-vantrel-announcer]');

describe('the announcer', () => {
  it('says each message in a live region that was there before it, out of the page’s own text', () => {
    render(<LiveAnnouncer />);
    const mounted = host();
    expect(mounted).not.toBeNull();
    announce('A card waits');
    expect(last_announcement()).toBe('A card waits');
    // The message is not a second copy in the page for a query (or a test) to meet.
    expect(screen.queryByText('A card waits')).toBeNull();
    announce('   ');
    expect(last_announcement()).toBe('A card waits');
    announce('Finished: Move the runner');
    expect(last_announcement()).toBe('Finished: Move the runner');
    expect(host()).toBe(mounted);
  });

  it('makes its region on the first message when none was mounted, and speaks once it is watched', () => {
    vi.useFakeTimers();
    try {
      host()?.remove();
      announce('Failed: Move the runner');
      expect(last_announcement()).not.toBe('Failed: Move the runner');
      act(() => void vi.advanceTimersByTime(250));
      expect(last_announcement()).toBe('Failed: Move the runner');
    } finally {
      vi.useRealTimers();
    }
  });
});
