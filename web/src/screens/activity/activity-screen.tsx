import { ScreenSlot } from '../../ui/screen-slot';

export function ActivityScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Activity" />;
}
