import { ScreenSlot } from '../../ui/screen-slot';

export function BusinessHome(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Business" />;
}
