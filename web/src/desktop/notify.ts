import { shell_fetch, shell_info } from './shell';

export type NotifyOutcome = 'native' | 'unavailable';

/** A system notification through the shell; callers fall back on "unavailable". */
export async function notify(title: string, body: string): Promise<NotifyOutcome> {
  if (!shell_info()) return 'unavailable';
  try {
    const response = await shell_fetch('POST', '/notify', { body: { title, body } });
    return response.ok ? 'native' : 'unavailable';
  } catch {
    return 'unavailable';
  }
}

/** The browser's own notification: asks once when undecided, shows only when granted. */
export async function browser_notify(title: string, body: string): Promise<void> {
  try {
    const api = globalThis.Notification;
    if (typeof api !== 'function') return;
    let permission = api.permission;
    if (permission === 'default') permission = await api.requestPermission();
    if (permission === 'granted') new api(title, { body });
  } catch {
    // a notification is never worth an error
  }
}
