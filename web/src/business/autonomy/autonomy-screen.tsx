import { ScreenSlot } from '../../ui/screen-slot';

export function AutonomyScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Autonomous mode" />;
}
