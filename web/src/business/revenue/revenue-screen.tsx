import { ScreenSlot } from '../../ui/screen-slot';

export function RevenueScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Revenue" />;
}
