import { ScreenSlot } from '../../ui/screen-slot';

export function AutomationsScreen(_props: { name: string | null }) {
  return <ScreenSlot name="Automations" />;
}
