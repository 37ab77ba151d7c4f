import type { ReactNode } from 'react';
import { SessionSlot } from '../../conversation/thread/session-host';

/** The conversation view: the home when no task is open, else the task's session. */
export function SessionScreen({ taskId, tab, home }: { taskId: string | null; tab: 'crew' | 'solo' | 'chat'; home: ReactNode }) {
  void tab;
  if (!taskId) return <>{home}</>;
  return <SessionSlot taskId={taskId} />;
}
