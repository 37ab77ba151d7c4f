import { ScreenSlot } from '../../ui/screen-slot';

export function ShipScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Builds and deploys" />;
}
