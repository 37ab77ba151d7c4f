import { useVantrelStore } from '../../store/hooks';
import { ProjectDialog, has_project_dialogs } from './project-dialog';

/** The page-wide project dialog, opened by the shell's "open-folder" and "new-project" commands. */
export function ProjectDialogHost({ kind, onClose }: { kind: 'open' | 'new' | 'clone'; onClose: () => void }) {
  const store = useVantrelStore();
  if (!has_project_dialogs(store)) return null;
  return (
    <ProjectDialog
      kind={kind}
      api={store}
      onClose={onClose}
      onAdded={() => void store.refreshRepos().catch(() => {})}
      onStartChat={() => {
        window.location.hash = '#/';
      }}
    />
  );
}
