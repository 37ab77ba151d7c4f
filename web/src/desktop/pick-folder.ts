import { is_record, shell_info, shell_json } from './shell';

/**
 * The chosen folder, null when the user cancelled, or undefined without the
 * shell (no request made): callers then show their own path field.
 */
export async function shell_pick_folder(title: string): Promise<string | null | undefined> {
  if (!shell_info()) return undefined;
  const reply = await shell_json('POST', '/pick-folder', { body: { title } });
  return is_record(reply) && typeof reply.path === 'string' ? reply.path : null;
}
