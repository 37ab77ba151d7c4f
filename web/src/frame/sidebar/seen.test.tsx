import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { mark_seen, read_seen, useSeen } from './seen';

afterEach(() => localStorage.clear());

describe('seen map in local storage', () => {
  it('is parsed once per stored text and tells every reader, here and in other windows', () => {
    const { result } = renderHook(() => useSeen());
    expect(result.current).toEqual({});
    act(() => mark_seen('s1', 1000));
    expect(result.current).toEqual({ s1: 1000 });
    expect(read_seen()).toBe(read_seen());
    expect(JSON.parse(localStorage.getItem('vantrel.seen')!)).toEqual({ s1: 1000 });

    // an older time leaves the map as it is
    act(() => mark_seen('s1', 500));
    expect(result.current).toEqual({ s1: 1000 });

    // another window wrote it
    act(() => {
      localStorage.setItem('vantrel.seen', JSON.stringify({ s1: 1000, s2: 2000, bad: 'x' }));
      window.dispatchEvent(new StorageEvent('storage', { key: 'vantrel.seen' }));
    });
    expect(result.current).toEqual({ s1: 1000, s2: 2000 });
  });
});
