// Where a menu opened from a button goes so that all of it stays in the window: below the button when it
// fits, else above, else against the window's bottom edge with its own scrolling; left-aligned with the
// button unless that runs past the right edge.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface MenuPlace {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
}

const GAP = 4;
const MARGIN = 8;

export function menu_place(button: Box, menu: { width: number; height: number }, view: { width: number; height: number }): MenuPlace {
  const maxHeight = Math.max(0, view.height - 2 * MARGIN);
  const height = Math.min(menu.height, maxHeight);
  const width = Math.min(menu.width, Math.max(0, view.width - 2 * MARGIN));
  let top: number;
  if (button.bottom + GAP + height <= view.height - MARGIN) top = button.bottom + GAP;
  else if (button.top - GAP - height >= MARGIN) top = button.top - GAP - height;
  else top = Math.max(MARGIN, view.height - MARGIN - height);
  const left = button.left + width <= view.width - MARGIN ? button.left : button.right - width;
  return { top, left: Math.max(MARGIN, Math.min(left, view.width - MARGIN - width)), width, maxHeight };
}
