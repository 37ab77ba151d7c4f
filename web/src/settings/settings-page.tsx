import { ScreenSlot } from '../ui/screen-slot';

export function SettingsPage({ section, setting }: { section: string | null; setting: string | null }) {
  return <ScreenSlot name="Settings" detail={section ? (setting ? `${section} › ${setting}` : section) : null} />;
}
