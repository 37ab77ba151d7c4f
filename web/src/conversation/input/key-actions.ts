// How key-bound actions reach the prompt box.

/** The DOM event the app sends a key-bound action to the prompt box with; its detail is the action. */
export const KEY_ACTION_EVENT = 'vantrel:key-action';

/** The input settings' keybindings as text: a text as it is, a parsed object written back. */
export function keybindings_text(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  return typeof value === 'string' ? value : JSON.stringify(value);
}
