// Key labels for the composer's texts. The app's shared key-label module
// replaces this once it exists; until then the platform is read here.

export type Platform = 'mac' | 'windows' | 'linux';

export function platform_of(agent: string = typeof navigator === 'undefined' ? '' : `${navigator.platform} ${navigator.userAgent}`): Platform {
  if (/Mac|iPhone|iPad/i.test(agent)) return 'mac';
  if (/Win/i.test(agent)) return 'windows';
  return 'linux';
}

export const alt_label = (p: Platform = platform_of()) => (p === 'mac' ? '⌥' : 'Alt+');
export const shift_label = (p: Platform = platform_of()) => (p === 'mac' ? '⇧' : 'Shift+');
export const command_label = (p: Platform = platform_of()) => (p === 'mac' ? '⌘' : 'Ctrl+');
