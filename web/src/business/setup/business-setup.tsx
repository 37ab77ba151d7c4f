import { ScreenSlot } from '../../ui/screen-slot';

export function BusinessSetup(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Business setup" />;
}
