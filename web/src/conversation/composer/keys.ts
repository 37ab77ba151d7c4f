// Key labels for the composer's texts, from the app's shared key-label rules.
import { command_label as command_of, current_platform_text, modifier_label, platform_of } from '../../model/key-labels';

const text = () => current_platform_text(typeof navigator === 'undefined' ? undefined : navigator);
const here = () => platform_of(text());

export const alt_label = () => modifier_label('option', here());
export const shift_label = () => modifier_label('shift', here());
export const command_label = () => command_of(here());

/** Which example the folder box shows: the path forms differ on each system. */
export function path_platform(): 'mac' | 'windows' | 'linux' {
  if (here() === 'mac') return 'mac';
  return /Win/i.test(text()) ? 'windows' : 'linux';
}
