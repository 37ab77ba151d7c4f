import { ScreenSlot } from '../../ui/screen-slot';

export function BusinessCrews(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Business crews" />;
}
