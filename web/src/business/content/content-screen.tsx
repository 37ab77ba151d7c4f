import { ScreenSlot } from '../../ui/screen-slot';

export function ContentScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Content" />;
}
