import type { Task, TaskDetail } from '../../model/records';

/** The task's files: filled by the file views. */
export function FilesTab(_props: { task: Task; detail: TaskDetail | undefined }) {
  return null;
}
