/** The main window's pets, over everything else. */
export function PetLayer() {
  return null;
}
