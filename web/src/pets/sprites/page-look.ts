import { useSyncExternalStore } from 'react';

// The document element's attributes (theme, appearance) as a subscribable value.

function subscribe(changed: () => void): () => void {
  if (typeof MutationObserver === 'undefined' || typeof document === 'undefined') return () => {};
  const observer = new MutationObserver(changed);
  observer.observe(document.documentElement, { attributes: true });
  return () => observer.disconnect();
}

const read_dark = () => typeof document !== 'undefined' && document.documentElement.dataset.appearance === 'dark';

/** True on a dark page; follows the document's appearance attribute live. */
export function usePageDark(): boolean {
  return useSyncExternalStore(subscribe, read_dark, () => false);
}

export const watch_document_attributes = subscribe;
