/**
 * A focus moved by a key shows its ring, wherever the last click was.
 *
 * WebKit decides whether a focus moved by script matches `:focus-visible` from
 * the last focus the user made: after a click, every later `focus()` stays
 * without a ring, even one that an arrow key moved through a menu or a list.
 * Chromium looks at the last input instead. So the page remembers whether a
 * key or a pointer came last and, after a key, asks for the ring itself.
 */

type RingOptions = FocusOptions & { focusVisible?: boolean };

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);

/** Installs the rule on the window's elements; gives the undo. */
export function install_key_focus_ring(win: Window & typeof globalThis = window): () => void {
  let key_last = false;
  const doc = win.document;
  const key = (e: KeyboardEvent) => {
    if (!MODIFIERS.has(e.key)) key_last = true;
  };
  const pointer = () => {
    key_last = false;
  };
  doc.addEventListener('keydown', key, { capture: true });
  doc.addEventListener('pointerdown', pointer, { capture: true });
  doc.addEventListener('mousedown', pointer, { capture: true });
  const proto = win.HTMLElement.prototype;
  const focus = proto.focus;
  proto.focus = function focus_with_ring(this: HTMLElement, options?: RingOptions) {
    if (!key_last || options?.focusVisible !== undefined) return focus.call(this, options);
    return focus.call(this, { ...options, focusVisible: true } as RingOptions);
  };
  return () => {
    proto.focus = focus;
    doc.removeEventListener('keydown', key, { capture: true });
    doc.removeEventListener('pointerdown', pointer, { capture: true });
    doc.removeEventListener('mousedown', pointer, { capture: true });
  };
}
