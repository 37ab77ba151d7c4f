import { ScreenSlot } from '../../ui/screen-slot';

export function DesignScreen(_props: { design: string | null }) {
  return <ScreenSlot name="Design" />;
}
