import { ScreenSlot } from '../../ui/screen-slot';

export function InboxScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Inbox" />;
}
