import { useSyncExternalStore } from 'react';

// The frame writes the appearance and layout onto the document element; the renderers only read them.
function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-appearance', 'data-layout', 'data-motion'] });
  return () => observer.disconnect();
}

const read = (name: string) => () => document.documentElement.dataset[name] ?? '';

export const useAppearance = (): 'light' | 'dark' =>
  useSyncExternalStore(subscribe, read('appearance'), () => 'light') === 'light' ? 'light' : 'dark';

export const useChatLayout = (): boolean => useSyncExternalStore(subscribe, read('layout'), () => '') === 'chat';

export const motion_allowed = () =>
  document.documentElement.dataset.motion !== 'off' && !window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
