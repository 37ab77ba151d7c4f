// The crew panels the session view mounts: their props, and the panels from their own files.
import type { ReactNode } from 'react';
import type { CrewPlanRecord } from '../../api/records/crew';
import type { Colour, Look } from '../../model/crew/identities';
import type { Ask, Board } from '../../model/crew/progress';
import type { SupervisorEvent, Task, TaskDetail } from '../../model/records';

/** A member as drawn: a name, and its face's colour and look when known. */
export interface CrewFace {
  name: string;
  colour?: Colour | string | null | undefined;
  look?: Look | string | null | undefined;
}
/** The lead: its name alone (the face then comes from the plan or a default) or its whole face. */
export type CrewLead = string | CrewFace;

export interface CrewHomeProps {
  /** Without one, the crew's lead from the roster or the pet's appearance (`useCrewLead`). */
  lead?: CrewLead | undefined;
  /** The crew composer, drawn under the heading. */
  prompt?: ReactNode;
  /** An example was chosen: its text goes into the composer. */
  onExample: (text: string) => void;
  onSolo: () => void;
  onOpen: (taskId: string) => void;
  onInbox?: (() => void) | undefined;
}

export interface CrewPlanProps {
  plan: CrewPlanRecord;
  task: Task;
  lead: CrewLead;
  /** The task waits in plan approval for the user's go (`starts_on_go`). */
  waiting: boolean;
  /** After "Do it as one agent": switch to the solo tab. */
  onSolo?: (() => void) | undefined;
}

export interface CrewBoardProps {
  /** Without one the board is built here from the store, once a second. */
  board?: Board | undefined;
  task: Task;
  lead: CrewLead;
  events: readonly SupervisorEvent[];
  /** Without them, "Pause all" and "Stop all" call the store's `pauseTask` and `stopTask`. */
  onPause?: (() => void) | undefined;
  onStop?: (() => void) | undefined;
  /** The plan when the caller holds it; else read with `useCrewPlan`. */
  plan?: CrewPlanRecord | null | undefined;
  detail?: TaskDetail | null | undefined;
}

export interface CrewReportProps {
  plan: CrewPlanRecord;
  task: Task;
  detail: TaskDetail | undefined;
  events: readonly SupervisorEvent[];
  lead: CrewLead;
  now: number;
}

export interface CrewAsksProps {
  /** From `crew_asks` over the session's pending approvals. */
  asks: readonly Ask[];
  lead: CrewLead;
  task?: Task | undefined;
}

export interface HelperFacesProps {
  plan: CrewPlanRecord | null;
}

export { CrewHome } from './crew-home';
export { CrewPlan } from './crew-plan';
export { AddHelper, CrewBoard, CrewLane, LaneControls } from './crew-board';
export { CrewReport } from './crew-report';
export { CrewAsks } from './crew-asks';
export { HelperFaces, TaskHelperFaces } from './helper-faces';
export { useCrewLead } from './crew-lead';
export { choose_crew_member, CREW_FEED_EVENT, follow_crew_feed, read_crew_feed, type CrewFeed } from './crew-feed';
