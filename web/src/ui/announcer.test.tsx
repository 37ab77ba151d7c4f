import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { announce, LiveAnnouncer } from './announcer';

const region = () => document.querySelector<HTMLElement>('[data-vantrel-announcer]');

describe('the announcer', () => {
  it('puts each message in a new element of a live region that was there before it', () => {
    render(<LiveAnnouncer />);
    const live = region()!;
    expect(live).toHaveAttribute('aria-live', 'assertive');
    announce('A card waits');
    const first = live.firstElementChild;
    announce('A card waits');
    // The same words again are a new element, which is what the screen reader is told of.
    expect(live.firstElementChild).not.toBe(first);
    expect(live.children).toHaveLength(1);
    expect(live).toHaveTextContent('A card waits');
    announce('   ');
    expect(live).toHaveTextContent('A card waits');
    expect(region()).toBe(live);
  });

  it('makes its region on the first message when none was mounted, and speaks once it is watched', () => {
    vi.useFakeTimers();
    try {
      region()?.remove();
      announce('Finished: Move the runner');
      expect(region()).toBeEmptyDOMElement();
      act(() => void vi.advanceTimersByTime(250));
      expect(region()).toHaveTextContent('Finished: Move the runner');
    } finally {
      vi.useRealTimers();
    }
  });
});
