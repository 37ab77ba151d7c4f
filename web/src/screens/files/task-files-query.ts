import type { TaskFiles } from '../../api/records/task-tools';
import type { TaskDetail } from '../../model/records';
import { useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';

const FILE_KINDS: ReadonlySet<string> = new Set(['deliverable', 'change', 'changes']);

/** What makes a task's file list stale: the number of its file artifacts and the newest of them. */
export function files_version(detail: Pick<TaskDetail, 'artifacts'> | undefined): string {
  const kept = (detail?.artifacts ?? []).filter((a) => FILE_KINDS.has(a.kind));
  let newest = '';
  for (const a of kept) if (a.createdAt >= newest) newest = `${a.createdAt}\n${a.id}`;
  return `${kept.length}\n${newest}`;
}

/** The task's files, read again when its file artifacts change, and only when the client serves them. */
export function useTaskFiles(taskId: string, detail: Pick<TaskDetail, 'artifacts'> | undefined) {
  const hasFiles = useVantrelStore().offers('listTaskFiles');
  const query = useKeyedQuery<{ taskId: string; files: TaskFiles['files'] }>(
    hasFiles ? `task-files\n${taskId}\n${files_version(detail)}` : null,
    async (store) => ({ taskId, files: (await store.api.listTaskFiles(taskId)).files }),
  );
  return { hasFiles, files: query.data?.taskId === taskId ? query.data.files : null, error: query.error, loading: query.loading };
}
