import './files.css';

import { useState } from 'react';

import { useStoreSelector } from '../../store/hooks';
import { Button } from '../../ui';
import { CopyToCheckoutDialog } from './copy-dialog';
import { FileViewer } from './file-viewer';
import { requested_file } from './file-rules';
import type { OpenFileRequest } from './open-file';
import { useTaskFiles } from './task-files-query';
import { FilesDialog } from './viewer-parts';

function read_request(value: unknown): OpenFileRequest | null {
  if (typeof value !== 'object' || value === null) return null;
  const { taskId, origin, path } = value as Record<string, unknown>;
  return typeof taskId === 'string' && typeof origin === 'string' && typeof path === 'string' ? { taskId, origin, path } : null;
}

function Viewer({ request, onClose }: { request: OpenFileRequest; onClose: () => void }) {
  const detail = useStoreSelector((s) => s.details[request.taskId]);
  const task = useStoreSelector((s) => s.tasks.find((t) => t.id === request.taskId) ?? s.details[request.taskId]?.task ?? null);
  const { hasFiles, files, error } = useTaskFiles(request.taskId, detail);
  const [copying, setCopying] = useState<string | null>(null);

  let note: string | null = null;
  if (!hasFiles) note = "This connection cannot show a task's files.";
  else if (!files) note = error ? `Could not load the files: ${error}` : 'Loading the files';
  const file = files ? requested_file(files, request.origin, request.path) : null;
  if (files && !file) note = `${request.path} is not among this task’s files any more.`;

  return (
    <FilesDialog label={`File ${file?.path ?? request.path}`} className="full-viewer" onClose={onClose}>
      {file && files ? (
        <FileViewer
          key={`${file.origin}\n${file.path}`}
          taskId={request.taskId}
          file={file}
          siblings={files}
          onClose={onClose}
          onCopyToRepo={task?.repo ? () => setCopying(file.path) : undefined}
        />
      ) : (
        <div className="full-viewer__missing">
          <p role={error ? 'alert' : undefined}>{note}</p>
          <Button onClick={onClose}>
            Close
          </Button>
        </div>
      )}
      {copying && task && file && (
        <CopyToCheckoutDialog task={task} origin={file.origin} paths={[copying]} onClose={() => setCopying(null)} />
      )}
    </FilesDialog>
  );
}

/** The task file a "vantrel:open-file" event asked for, over the whole window. */
export function FullWindowViewer({ request, onClose }: { request: unknown; onClose: () => void }) {
  const asked = read_request(request);
  if (!asked) return null;
  return <Viewer key={`${asked.taskId}\n${asked.origin}\n${asked.path}`} request={asked} onClose={onClose} />;
}
