import { ScreenSlot } from '../../ui/screen-slot';

export function ReviewScreen(_props: { taskId: string | null }) {
  return <ScreenSlot name="Review" />;
}
