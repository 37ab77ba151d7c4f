import { ScreenSlot } from '../../ui/screen-slot';

export function UsageScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Usage" />;
}
