import { ScreenSlot } from '../../ui/screen-slot';

export function ModelsScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Models" />;
}
