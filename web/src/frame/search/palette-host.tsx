import { useCallback } from 'react';

import { focus_prompt } from '../app/app-actions';
import { usePauseAll, useStopAll } from '../chrome/controls';
import { useRoute } from '../routes/use-route';
import type { PaletteAction } from './go-to';
import { SearchPalette } from './search-palette';
import { install_settings_search } from '../../settings/settings-search';

// The palette's settings hits: the search over every settings place comes with the palette's chunk.
install_settings_search();

// Until the frame hands the palette its own handler, the shortcuts dialog opens by the frame's key.
function open_shortcuts(): void {
  setTimeout(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: '/', ctrlKey: true, bubbles: true, cancelable: true })), 0);
}

/** The search palette's place: opened by Ctrl+K, Ctrl+P or "/". */
export function SearchPaletteHost({ onClose, onAction }: { onClose: () => void; onAction?: (action: PaletteAction) => void }) {
  const { navigate } = useRoute();
  const stopAll = useStopAll();
  const pauseAll = usePauseAll();
  const act = useCallback(
    (action: PaletteAction) => {
      if (onAction) return onAction(action);
      if (action === 'new-session') {
        navigate({ view: 'conversation', taskId: null });
        focus_prompt();
      } else if (action === 'stop-all') stopAll.toggle();
      else if (action === 'pause-all') pauseAll.toggle();
      else open_shortcuts();
    },
    [navigate, onAction, stopAll, pauseAll],
  );
  return <SearchPalette onClose={onClose} navigate={navigate} onAction={act} />;
}
