import type { Artifact } from '../../model/records';

/** A browser check's findings and screenshots: filled by the file views. */
export function BrowserCheckReport(_props: { artifact: Artifact }) {
  return null;
}
