import { useId, useState } from 'react';

import { has_project_dialogs } from '../../conversation/composer/project-dialog';
import { has_clone_dialog, ProjectDialogHost } from '../../conversation/composer/project-dialog-host';
import { useVantrelStore } from '../../store/hooks';
import { Button } from '../../ui';

type Kind = 'open' | 'new' | 'clone';

export interface LocalProjectLabels {
  open: string;
  new: string;
  /** absent: no clone button */
  clone?: string;
}

/** The Git panel's labels; the setup guide names the same actions for a newcomer. */
export const PANEL_LABELS: LocalProjectLabels = { open: 'Open folder…', new: 'New project…', clone: 'Clone…' };
export const GUIDE_LABELS: LocalProjectLabels = { open: 'Open a local folder…', new: 'New local project…' };

/**
 * Buttons that open the app's project dialog (the one the app menu opens). Null when the Supervisor
 * has no project operations, so callers can leave the whole section out.
 */
export function LocalProjectButtons({ labels, onAdded }: { labels: LocalProjectLabels; onAdded?: (name: string) => void }) {
  const store = useVantrelStore();
  const [dialog, setDialog] = useState<Kind | null>(null);
  if (!has_project_dialogs(store)) return null;
  const kinds: Kind[] = ['open', 'new', ...(labels.clone && has_clone_dialog(store) ? (['clone'] as const) : [])];
  return (
    <div className="settings-panel__row">
      {kinds.map((k) => (
        <Button key={k} onClick={() => setDialog(k)}>
          {labels[k]}
        </Button>
      ))}
      {dialog && <ProjectDialogHost kind={dialog} onClose={() => setDialog(null)} onAdded={onAdded} />}
    </div>
  );
}

/** "Local projects" in Settings › Connections › Git hosts and repos. */
export function LocalProjects({ onAdded }: { onAdded: () => void }) {
  const store = useVantrelStore();
  const headingId = useId();
  if (!has_project_dialogs(store)) return null;
  return (
    <section className="settings-stack" aria-labelledby={headingId}>
      <h4 id={headingId} className="settings-panel__heading">
        Local projects
      </h4>
      <p className="settings-panel__muted">A folder on this computer, a new project, or a copy of a repo from an address. No git host needed.</p>
      <LocalProjectButtons labels={PANEL_LABELS} onAdded={onAdded} />
    </section>
  );
}
