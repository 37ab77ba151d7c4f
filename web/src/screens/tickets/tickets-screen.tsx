import { ScreenSlot } from '../../ui/screen-slot';

export function TicketsScreen(_props: { ticket: string | null }) {
  return <ScreenSlot name="Tickets" />;
}
