import { AppearancePanel } from '../../settings/appearance-panel';

export function AppearancePage() {
  return (
    <div className="page page--appearance">
      <h1 className="page__title">Themes &amp; appearance</h1>
      <AppearancePanel />
    </div>
  );
}
