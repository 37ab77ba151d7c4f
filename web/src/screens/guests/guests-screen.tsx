import { ScreenSlot } from '../../ui/screen-slot';

export function GuestsScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Guests" />;
}
