import { ScreenSlot } from '../../ui/screen-slot';

export function SetupGuide(_props: { redirectedFrom?: string }) {
  return <ScreenSlot name="Setup guide" />;
}
