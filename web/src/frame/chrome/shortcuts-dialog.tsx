import { useEffect, useId, useRef, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';

import { useShellPrefs } from '../../desktop/shell-prefs';
import type { Modifier } from '../../model/key-labels';
import { Button, Kbd, trap_tab, useFocusReturn } from '../../ui';
import { hint } from './key-labels';

type Keys = readonly [readonly Modifier[], string] | string;

// Names the prompt box's "/name" opens, shown as examples (a test holds each to the go-to table).
export const GO_TO_EXAMPLES: readonly string[] = ['accounts', 'mcp', 'budget'];

export const SHORTCUT_ROWS: readonly (readonly [Keys, string])[] = [
  [[['command'], 'N'], 'New session'],
  [[['command'], 'K'], 'Search and jump: any session, screen, setting or action'],
  [[['command'], 'L'], 'Put the cursor in the prompt box'],
  [[['command', 'shift'], 'L'], 'Go to the card waiting for you in this session'],
  [[['command'], 'M'], 'Agents: every agent at once'],
  [[['command'], ','], 'Settings'],
  [[['command'], 'P'], 'The same as Ctrl/Cmd+K'],
  [`${GO_TO_EXAMPLES.map((name) => `/${name}`).join(', ')}…`, 'In the prompt box: open that screen or Settings page'],
  [[['command'], '/'], 'This list'],
  ['Enter', 'Send; while an agent runs, steer it after its current tool call'],
  [[['option'], 'Enter'], 'Queue a follow-up for when the agent would finish'],
  [[['shift'], 'Enter'], 'New line'],
  ['Esc Esc', 'Stop this agent (its work is kept)'],
  [[['command'], '.'], 'Pause or resume this agent'],
  [[['command', 'shift'], '.'], 'Stop all agents'],
  [[['shift'], 'Tab'], 'Cycle the mode: Plan, Ask, Auto-edit, Autonomous'],
  ['j / k', 'Next or previous session'],
  ['↑ / ↓', 'Prompt history'],
  ['Esc', 'Back to the session from any other screen'],
  [[['shift'], 'F10'], 'The pets’ menu, with the focus on no field or control'],
];

const keys_text = (keys: Keys) => (typeof keys === 'string' ? keys : hint(keys[0], keys[1]));

export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useFocusReturn();
  useEffect(() => {
    dialog.current?.querySelector<HTMLButtonElement>('[data-close]')?.focus();
  }, []);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    } else if (dialog.current) trap_tab(e, dialog.current);
  };
  return createPortal(
    <div className="v-dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialog} className="v-dialog shortcuts" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1} onKeyDown={onKeyDown}>
        <h2 id={titleId} className="v-dialog__title">
          Keyboard shortcuts
        </h2>
        <table className="shortcuts__table">
          <tbody>
            {SHORTCUT_ROWS.map(([keys, text]) => (
              <tr key={text}>
                <td className="shortcuts__keys">
                  <Kbd>{keys_text(keys)}</Kbd>
                </td>
                <td>{text}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <SingleKeysSwitch />
        <div className="v-dialog__actions">
          <Button data-close="" onClick={onClose}>
            Close
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}

/** The shortcuts of one character key can be turned off: a screen reader or speech input may use those keys. */
function SingleKeysSwitch() {
  const [{ singleKeys }, change] = useShellPrefs();
  return (
    <label className="shortcuts__single">
      <input type="checkbox" checked={singleKeys} onChange={(e) => change({ singleKeys: e.target.checked })} />
      <span>Single-key shortcuts: “/” opens the search, j and k the next and previous session</span>
    </label>
  );
}
