import type { Task } from '../../model/records';
import { is_ended } from '../../model/task-states';
import { useStoreSelector } from '../../store/hooks';
import { Composer } from './composer';
import { SessionDock } from './session-dock';

const NO_STEPS: never[] = [];

/** What stands under a session's thread: the next turn's composer once the turn ended, else the dock that steers it. */
export function SessionFooter({ session }: { session: Task }) {
  const steps = useStoreSelector((s) => s.details[session.id]?.steps ?? NO_STEPS);
  const events = useStoreSelector((s) => s.events[session.id]);
  if (is_ended(session)) return <Composer session={session} mode={session.mode ?? 'auto_edit'} />;
  return <SessionDock task={session} steps={steps} events={events} mode={session.mode ?? 'auto_edit'} />;
}
