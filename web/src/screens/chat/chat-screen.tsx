import { ScreenSlot } from '../../ui/screen-slot';

export function ChatScreen(_props: { chatId: string | null; message?: string }) {
  return <ScreenSlot name="Chat" />;
}
