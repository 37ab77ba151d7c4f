import { useEffect, useRef } from 'react';
import { shell_info } from '../../desktop/shell';
import { install_key_handler } from '../../conversation/input/key-handler';
import { KEY_ACTION_EVENT, keybindings_text } from '../../conversation/input/key-actions';
import { KeyTable, parse_keybindings } from '../../conversation/input/keybindings';
import { useKeyedQuery } from '../../store/keyed-query';

export interface KeyActionHandlers {
  cycleMode: () => void;
  openModels: () => void;
}

/** What the app does with an action of a user binding; false leaves the key alone. */
export function perform_key_action(action: string, handlers: KeyActionHandlers): boolean {
  if (action === 'chat:cycleMode') handlers.cycleMode();
  else if (action === 'chat:modelPicker') handlers.openModels();
  else if (action === 'chat:fastMode' || action.startsWith('command:')) {
    window.dispatchEvent(new CustomEvent(KEY_ACTION_EVENT, { detail: action }));
  } else return false;
  return true;
}

/** Installs the user's keybindings from the input settings, when they carry any. */
export function useUserKeybindings(online: boolean, handlers: KeyActionHandlers): void {
  const settings = useKeyedQuery(online ? 'input-settings' : null, async (s) => s.api.inputSettings(), { remember: true });
  const text = keybindings_text(settings.data?.keybindings);
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    if (text === null) return;
    const { bindings } = parse_keybindings(text, { shell: shell_info() !== null });
    return install_key_handler({
      table: new KeyTable(bindings),
      onAction: (action) => perform_key_action(action, latest.current),
    });
  }, [text]);
}
