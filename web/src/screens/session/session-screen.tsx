import type { ReactNode } from 'react';
import { SessionView } from './session-view';

/** The conversation view: the home when no task is open, else the task's session. */
export function SessionScreen({ taskId, tab, home, onExample, levelBanner }: {
  taskId: string | null;
  tab: 'crew' | 'solo' | 'chat';
  home: ReactNode;
  onExample?: (text: string) => void;
  levelBanner?: (repo: string) => ReactNode;
}) {
  return <SessionView taskId={taskId} tab={tab} home={home} onExample={onExample} levelBanner={levelBanner} />;
}
