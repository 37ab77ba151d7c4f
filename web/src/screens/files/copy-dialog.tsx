import { useState } from 'react';

import type { CopyFilesReply } from '../../api/records/task-tools';
import type { Task } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Button } from '../../ui';
import { FilesDialog } from './viewer-parts';
import { ErrorLine } from '../../ui/error-line';

const SHOWN_PATHS = 12;
const files_word = (n: number) => (n === 1 ? 'file' : 'files');

export interface CopyToCheckoutDialogProps {
  task: Pick<Task, 'id' | 'repo'>;
  origin: 'delivered' | 'changed';
  paths: readonly string[];
  onClose: () => void;
}

/** Asks before copying task files into the user's own checkout, naming the files it would replace. */
export function CopyToCheckoutDialog({ task, origin, paths, onClose }: CopyToCheckoutDialogProps) {
  const store = useVantrelStore();
  const preview = useKeyedQuery<CopyFilesReply>(`copy-preview\n${task.id}\n${origin}\n${paths.join('\n')}`, (s) =>
    s.api.copyTaskFiles(task.id, { origin, paths: [...paths], preview: true }),
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [copied, setCopied] = useState<number | null>(null);
  const replaced = new Set(preview.data?.overwrites ?? []);

  const copy = () => {
    setBusy(true);
    setError(null);
    store.api.copyTaskFiles(task.id, { origin, paths: [...paths], confirmed: true }).then(
      (reply: CopyFilesReply) => {
        setBusy(false);
        setCopied(reply.copied);
      },
      (e: unknown) => {
        setBusy(false);
        setError(error_message(e));
      },
    );
  };

  if (copied !== null) {
    return (
      <FilesDialog label="Copied" onClose={onClose}>
        <h2 className="v-dialog__title">Copied</h2>
        <p className="v-dialog__body">
          {copied === 1 ? '1 file is' : `${copied} files are`} now in your checkout of {task.repo}. Nothing is committed; they
          show up as changes there.
        </p>
        <div className="v-dialog__actions">
          <Button variant="primary" data-autofocus="" onClick={onClose}>
            Done
          </Button>
        </div>
      </FilesDialog>
    );
  }

  const title = `Copy ${paths.length} ${files_word(paths.length)} into your checkout?`;
  return (
    <FilesDialog label={title} onClose={() => !busy && onClose()}>
      <h2 className="v-dialog__title">{title}</h2>
      <p className="v-dialog__body">They are written into your own checkout of {task.repo}, at the same paths. Nothing is committed.</p>
      <ul className="copy-dialog__paths">
        {paths.slice(0, SHOWN_PATHS).map((p) => (
          <li key={p}>
            <code>{p}</code>
            {replaced.has(p) && ' · replaces yours'}
          </li>
        ))}
        {paths.length > SHOWN_PATHS && <li>and {paths.length - SHOWN_PATHS} more</li>}
      </ul>
      <p className="v-dialog__body" aria-live="polite">
        {preview.loading && !preview.data
          ? 'Checking your checkout'
          : preview.data && replaced.size > 0
            ? `${replaced.size} ${replaced.size === 1 ? 'file differs' : 'files differ'} from what is in your checkout now and would be replaced.`
            : ''}
      </p>
      {preview.error && !preview.loading && <ErrorLine error={`Could not check the checkout: ${preview.error}`} className="v-dialog__error" />}
      <ErrorLine error={error} className="v-dialog__error" />
      <div className="v-dialog__actions">
        <Button data-autofocus="" onClick={() => !busy && onClose()}>
          Cancel
        </Button>
        <Button variant="primary" disabled={busy} onClick={copy}>
          {busy ? 'Copying…' : 'Copy'}
        </Button>
      </div>
    </FilesDialog>
  );
}
