import { Slot } from '../app/slot';

/** The search palette's place: opened by Ctrl+K, Ctrl+P or "/". */
export function SearchPaletteHost({ onClose }: { onClose: () => void }) {
  return <Slot name="Search" onClose={onClose} />;
}
