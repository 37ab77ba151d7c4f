import { ScreenSlot } from '../../ui/screen-slot';

export function AdsScreen(_props: { taskId?: string | null }) {
  return <ScreenSlot name="Ads" />;
}
