// The stage strip and agent graph the session's details pane shows. The agents screens replace these bodies.
import type { Step, Task } from '../../model/records';

export function StageStrip(_props: { task: Task; steps: readonly Step[] }) {
  return null;
}

export function AgentGraphTab(_props: { task: Task; onStep?: (stepId: string) => void }) {
  return null;
}
