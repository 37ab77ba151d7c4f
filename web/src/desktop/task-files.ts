import { is_record, shell_info, shell_json, shell_ok } from './shell';

/** A file the Supervisor serves for a task, as the shell and the browser fetch it. */
export interface TaskFile {
  /** The Supervisor path, sent to the shell. */
  path: string;
  /** The suggested file name. */
  name: string;
  /** Fetches the bytes through the API (browser fallback only). */
  load: () => Promise<Blob | Uint8Array>;
}

export function artifact_file(id: string, artifactPath: string, load: TaskFile['load']): TaskFile {
  const name = artifactPath.split('/').filter(Boolean).pop() ?? artifactPath;
  return { path: `/api/v1/artifacts/${encodeURIComponent(id)}/content?download=1`, name, load };
}

export function task_zip_file(
  taskId: string,
  choice: { origin?: string | null; dir?: string | null },
  load: TaskFile['load'],
): TaskFile {
  const query = new URLSearchParams();
  const origin = choice.origin && choice.origin !== 'all' ? choice.origin : null;
  if (origin) query.set('origin', origin);
  if (choice.dir) query.set('dir', choice.dir);
  const text = query.toString();
  const dirName = choice.dir ? choice.dir.split('/').filter(Boolean).pop() : undefined;
  const suffix = dirName ? `-${dirName}` : origin ? `-${origin}` : '';
  return {
    path: `/api/v1/tasks/${encodeURIComponent(taskId)}/files.zip${text ? `?${text}` : ''}`,
    name: `${taskId}${suffix}-files.zip`,
    load,
  };
}

/** The last segment of a name, with characters no file system takes replaced. */
export function download_name(name: string): string {
  const last = name.split(/[/\\]/).pop() ?? '';
  const clean = last.replace(/[\\:*?"<>|\u0000-\u001f]/g, '_');
  return clean === '' ? 'download' : clean;
}

const REVOKE_AFTER_MS = 10_000;

function browser_download(bytes: Blob | Uint8Array, name: string): void {
  const blob = new Blob([bytes as BlobPart], { type: 'application/octet-stream' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = download_name(name);
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

/**
 * In the shell: the saved path, or null when the user cancelled. In a browser:
 * downloads the file and gives its name.
 */
export async function save_task_file(file: TaskFile): Promise<string | null> {
  if (!shell_info()) {
    browser_download(await file.load(), file.name);
    return file.name;
  }
  const reply = await shell_json('POST', '/save', { body: { path: file.path, name: file.name }, lenientErrors: true });
  return is_record(reply) && typeof reply.saved === 'string' ? reply.saved : null;
}

/** Shell only: hands the file to the system opener. */
export async function open_task_file(file: TaskFile): Promise<void> {
  await shell_ok('POST', '/open', { body: { path: file.path, name: file.name }, lenientErrors: true });
}
