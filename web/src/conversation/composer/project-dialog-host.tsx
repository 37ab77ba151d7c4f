import { useVantrelStore } from '../../store/hooks';
import type { VantrelStore } from '../../store/store';
import { ProjectDialog, has_project_dialogs } from './project-dialog';

const CLONE_OPERATIONS = ['projectOptions', 'startProject', 'projectJob'] as const;

/** Whether the Supervisor can clone a project for the dialog's "clone" kind. */
export function has_clone_dialog(store: VantrelStore): boolean {
  return CLONE_OPERATIONS.every((name) => store.offers(name));
}

/** The page-wide project dialog, opened by the shell's "open-folder" and "new-project" commands and by settings. */
export function ProjectDialogHost({
  kind,
  onClose,
  onAdded,
}: {
  kind: 'open' | 'new' | 'clone';
  onClose: () => void;
  /** a project was added; the repos are refreshed either way */
  onAdded?: (name: string) => void;
}) {
  const store = useVantrelStore();
  if (!has_project_dialogs(store) || (kind === 'clone' && !has_clone_dialog(store))) return null;
  return (
    <ProjectDialog
      kind={kind}
      store={store}
      onClose={onClose}
      onAdded={(name) => {
        void store.refreshRepos().catch(() => {});
        onAdded?.(name);
      }}
      onStartChat={() => {
        window.location.hash = '#/';
      }}
    />
  );
}
