import { useCallback } from 'react';

import { focus_prompt } from '../app/app-actions';
import { useRoute } from '../routes/use-route';
import type { PaletteAction } from './go-to';
import { SearchPalette } from './search-palette';

// The frame's own keys for the actions it runs, used until it hands the palette its handler.
const ACTION_KEYS: Partial<Record<PaletteAction, KeyboardEventInit>> = {
  shortcuts: { key: '/', ctrlKey: true },
  'stop-all': { key: '>', code: 'Period', ctrlKey: true, shiftKey: true },
};

function by_key(action: PaletteAction): void {
  const init = ACTION_KEYS[action];
  if (init) setTimeout(() => window.dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true })), 0);
}

/** The search palette's place: opened by Ctrl+K, Ctrl+P or "/". */
export function SearchPaletteHost({ onClose, onAction }: { onClose: () => void; onAction?: (action: PaletteAction) => void }) {
  const { navigate } = useRoute();
  const act = useCallback(
    (action: PaletteAction) => {
      if (onAction) return onAction(action);
      if (action === 'new-session') {
        navigate({ view: 'conversation', taskId: null });
        focus_prompt();
      } else by_key(action);
    },
    [navigate, onAction],
  );
  return <SearchPalette onClose={onClose} navigate={navigate} onAction={act} />;
}
