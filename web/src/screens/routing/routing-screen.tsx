import { ScreenSlot } from '../../ui/screen-slot';

export function RoutingScreen(_props: { session: string | null; role: string | null }) {
  return <ScreenSlot name="Routing and roles" />;
}
