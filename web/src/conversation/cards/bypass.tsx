import type { Task } from '../../model/records';
import { task_session_id } from '../../api/records/task';
import { useSessionBypass } from '../../store/screen-hooks';
import { BypassChip } from '../../ui/bypass-chip';

/** The bypass chip of a task's session while it skips permission asks; never on a guest's task. */
export function TaskBypassChip({ task }: { task: Pick<Task, 'id' | 'sessionId' | 'guestId'> }) {
  if (task.guestId) return null;
  return <SessionChip sessionId={task_session_id(task)} />;
}

function SessionChip({ sessionId }: { sessionId: string }) {
  const on = useSessionBypass(sessionId);
  return on ? (
    <span role="status">
      <BypassChip />
    </span>
  ) : null;
}
