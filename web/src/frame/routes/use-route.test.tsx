import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { useRoute } from './use-route';

function go(hash: string) {
  act(() => {
    location.hash = hash;
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  });
}

afterEach(() => history.replaceState(null, '', '#/'));

describe('useRoute', () => {
  it('follows the location hash', () => {
    go('#/inbox');
    const { result } = renderHook(() => useRoute());
    expect(result.current.route.view).toBe('inbox');
    go('#/tasks/t9');
    expect(result.current.route).toEqual({ view: 'conversation', taskId: 't9' });
  });

  it('rewrites an older settings page in place, keeping the history entry and its state', () => {
    history.pushState({ keep: 1 }, '', '#/settings/workers');
    const length = history.length;
    const { result } = renderHook(() => useRoute());
    expect(location.hash).toBe('#/settings/crew?setting=settings-card-workers');
    expect(history.length).toBe(length);
    expect(history.state).toEqual({ keep: 1 });
    expect(result.current.route.redirectedFrom).toBeUndefined();
    expect(result.current.route.section).toBe('crew');
  });

  it('keeps links inside a detached window in the window form', () => {
    go('#/window/task/t1');
    const { result } = renderHook(() => useRoute());
    act(() => result.current.navigate({ view: 'conversation', taskId: 't2' }));
    expect(location.hash).toBe('#/window/task/t2');
    act(() => result.current.navigate({ view: 'conversation', chat: 'c3' }));
    expect(location.hash).toBe('#/window/chat/c3');
  });

  it('navigates in the main window without the window form', () => {
    go('#/');
    const { result } = renderHook(() => useRoute());
    act(() => result.current.navigate({ view: 'agents', taskId: 't1' }));
    expect(location.hash).toBe('#/agents?task=t1');
  });
});
