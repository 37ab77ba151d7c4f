// The crew panels the session view mounts. The crew screens replace these bodies and may widen the props.
import type { CrewPlanRecord } from '../../api/records/crew';
import type { Board } from '../../model/crew-progress';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';

export interface CrewHomeProps {
  lead: string;
  prompt?: string;
  onExample: (text: string) => void;
  onSolo: () => void;
  onOpen: (taskId: string) => void;
  onInbox?: () => void;
}
export function CrewHome(_props: CrewHomeProps) {
  return null;
}

export interface CrewPlanProps {
  plan: CrewPlanRecord;
  task: Task;
  lead: string;
  waiting: boolean;
  onSolo?: () => void;
}
export function CrewPlan(_props: CrewPlanProps) {
  return null;
}

export interface CrewBoardProps {
  board?: Board;
  task: Task;
  lead: string;
  events: readonly SupervisorEvent[];
  onPause?: () => void;
  onStop?: () => void;
}
export function CrewBoard(_props: CrewBoardProps) {
  return null;
}

export interface CrewReportProps {
  plan: CrewPlanRecord;
  task: Task;
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[];
  lead: string;
  now: number;
}
export function CrewReport(_props: CrewReportProps) {
  return null;
}

export function HelperFaces(_props: { plan: CrewPlanRecord | null }) {
  return null;
}
