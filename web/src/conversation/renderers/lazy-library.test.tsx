import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { lazy_library } from './lazy-library';

describe('a library fetched on first use', () => {
  it('forgets a failed fetch, so the next use asks again, and redraws its users when it arrives', async () => {
    const fetch_library = vi.fn<() => Promise<{ name: string }>>()
      .mockRejectedValueOnce(new TypeError('Failed to fetch dynamically imported module'))
      .mockResolvedValue({ name: 'lib' });
    const library = lazy_library(fetch_library);
    function User({ wanted }: { wanted: boolean }) {
      return <p>{library.useReady(wanted) ? library.get()!.name : 'plain'}</p>;
    }
    const { container, rerender } = render(<User wanted={false} />);
    expect(fetch_library).not.toHaveBeenCalled();
    await act(async () => rerender(<User wanted />));
    expect(container.textContent).toBe('plain');
    expect(fetch_library).toHaveBeenCalledTimes(1);
    await act(() => library.load());
    expect(container.textContent).toBe('lib');
    await library.load();
    expect(fetch_library).toHaveBeenCalledTimes(2);
  });
});
