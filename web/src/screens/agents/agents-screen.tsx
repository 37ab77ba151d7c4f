import { ScreenSlot } from '../../ui/screen-slot';

export function AgentsScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Agents" />;
}
