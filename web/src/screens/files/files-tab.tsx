import './files.css';

import { useEffect, useMemo, useRef, useState } from 'react';

import { save_task_file, task_zip_file } from '../../desktop/task-files';
import { bytes } from '../../model/format';
import type { Task, TaskDetail } from '../../model/records';
import { error_message, useVantrelStore } from '../../store/hooks';
import { Badge, Button, EmptyState, SegmentedControl } from '../../ui';
import { CopyToCheckoutDialog } from './copy-dialog';
import { FileViewer } from './file-viewer';
import type { TaskFileRecord } from './file-rules';
import { open_file_viewer } from './open-file';
import { useTaskFiles } from './task-files-query';
import { KIND_ICONS, ORIGIN_LABELS, STATUS_TONES, file_key, viewer_kind, type FileOrigin } from './viewer-kinds';
import { visible_text } from '../../model/text/visible-text';
import { ErrorLine } from '../../ui/error-line';

type Show = 'all' | FileOrigin;
const ORIGINS: readonly FileOrigin[] = ['delivered', 'changed'];

export type FileTreeRow =
  | { kind: 'folder'; path: string; name: string; depth: number }
  | { kind: 'file'; file: TaskFileRecord; name: string; depth: number };

/** An origin's files as rows: each folder before its contents, folders before files, by name. */
export function file_tree_rows(files: readonly TaskFileRecord[]): FileTreeRow[] {
  type Folder = { folders: Map<string, Folder>; files: TaskFileRecord[] };
  const root: Folder = { folders: new Map(), files: [] };
  for (const file of files) {
    const parts = file.path.split('/');
    let at = root;
    for (const part of parts.slice(0, -1)) {
      if (!at.folders.has(part)) at.folders.set(part, { folders: new Map(), files: [] });
      at = at.folders.get(part)!;
    }
    at.files.push(file);
  }
  const rows: FileTreeRow[] = [];
  const by = (a: string, b: string) => a.localeCompare(b, undefined, { numeric: true });
  const walk = (folder: Folder, prefix: string, depth: number) => {
    for (const name of [...folder.folders.keys()].sort(by)) {
      const path = `${prefix}${name}`;
      rows.push({ kind: 'folder', path, name, depth });
      walk(folder.folders.get(name)!, `${path}/`, depth + 1);
    }
    for (const file of [...folder.files].sort((a, b) => by(a.path, b.path))) {
      rows.push({ kind: 'file', file, name: file.path.slice(prefix.length), depth });
    }
  };
  walk(root, '', 0);
  return rows;
}

/** The task's files: by origin as trees, a filter, zips, and the viewer of the chosen one. */
export function FilesTab({ task, detail }: { task: Task; detail: TaskDetail | undefined }) {
  const store = useVantrelStore();
  const { hasFiles, files, error } = useTaskFiles(task.id, detail);
  const [show, setShow] = useState<Show>('all');
  const [chosen, setChosen] = useState<string | null>(null);
  const [status, setStatus] = useState<{ text: string; error: boolean } | null>(null);
  const [copy, setCopy] = useState<{ origin: FileOrigin; paths: string[] } | null>(null);
  const project = task.repo !== '';
  const viewerRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (chosen) viewerRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, [chosen]);

  const counts = useMemo(() => {
    const all = files ?? [];
    return { all: all.length, delivered: all.filter((f) => f.origin === 'delivered').length, changed: all.filter((f) => f.origin === 'changed').length };
  }, [files]);

  if (!hasFiles) return <p className="files-tab__note">This connection cannot show a task&apos;s files.</p>;
  if (!files) {
    return error ? (
      <ErrorLine error={`Could not load the files: ${error}`} className="files-tab__note" />
    ) : (
      <p className="files-tab__note">Loading the files</p>
    );
  }
  if (files.length === 0) {
    return (
      <EmptyState
        title="No files yet"
        body="Files the agent delivers for you, and the files it creates or changes, show up here to view and download."
      />
    );
  }

  const save = (choice: { origin?: Show; dir?: string }) => {
    setStatus(null);
    const query = { origin: choice.origin ?? 'all', ...(choice.dir ? { dir: choice.dir } : {}) };
    const zip = task_zip_file(task.id, { origin: choice.origin ?? null, dir: choice.dir ?? null }, () =>
      store.api.taskFilesZip(task.id, query),
    );
    save_task_file(zip).then(
      (saved) => saved !== null && setStatus({ text: `Saved ${saved}`, error: false }),
      (e: unknown) => setStatus({ text: error_message(e), error: true }),
    );
  };

  const changedPaths = files.filter((f) => f.origin === 'changed' && f.artifactId).map((f) => f.path);
  const open = files.find((f) => file_key(f.origin, f.path) === chosen) ?? null;

  return (
    <div className="files-tab">
      <div className="files-tab__bar">
        <SegmentedControl<Show>
          label="Show"
          value={show}
          onChange={setShow}
          options={[
            { value: 'all', label: `All ${counts.all}` },
            { value: 'delivered', label: `Delivered ${counts.delivered}` },
            { value: 'changed', label: `Changes ${counts.changed}` },
          ]}
        />
        <Button size="sm" onClick={() => save({ origin: show })}>
          Save all as zip
        </Button>
        {project && changedPaths.length > 0 && (
          <Button size="sm" onClick={() => setCopy({ origin: 'changed', paths: changedPaths })}>
            Copy changes into my repo
          </Button>
        )}
      </div>
      {status && (
        <p className={`files-tab__status${status.error ? ' files-tab__status--error' : ''}`} role={status.error ? 'alert' : 'status'}>
          {status.text}
        </p>
      )}
      {ORIGINS.filter((o) => (show === 'all' || show === o) && counts[o] > 0).map((origin) => (
        <section key={origin} className="files-tab__origin" aria-label={ORIGIN_LABELS[origin]}>
          <h3 className="files-tab__heading">
            {ORIGIN_LABELS[origin]} · {counts[origin]}
          </h3>
          <ul className="files-tab__rows">
            {file_tree_rows(files.filter((f) => f.origin === origin)).map((row) =>
              row.kind === 'folder' ? (
                <li key={`d${row.path}`} className="files-tab__folder" style={{ paddingLeft: row.depth * 14 }}>
                  <span className="files-tab__folder-name" title={visible_text(row.path)}>▾ {visible_text(row.name)}/</span>
                  <Button size="sm" variant="ghost" aria-label={`Save folder ${visible_text(row.path)} as a zip`} onClick={() => save({ origin, dir: row.path })}>
                    Save folder
                  </Button>
                </li>
              ) : (
                <li key={`f${row.file.path}`} style={{ paddingLeft: row.depth * 14 }}>
                  <button
                    type="button"
                    className={`files-tab__file${chosen === file_key(origin, row.file.path) ? ' files-tab__file--open' : ''}`}
                    aria-current={chosen === file_key(origin, row.file.path) ? 'true' : undefined}
                    title={visible_text(row.file.path)}
                    onClick={() => setChosen(file_key(origin, row.file.path))}
                  >
                    <span className="files-tab__icon" aria-hidden="true">
                      {KIND_ICONS[viewer_kind(row.file.path, row.file.mediaType)]}
                    </span>
                    <span className="files-tab__name">{visible_text(row.name)}</span>
                    {row.file.status && <Badge tone={STATUS_TONES[row.file.status]}>{row.file.status}</Badge>}
                    {row.file.versions > 1 && <span className="files-tab__meta">v{row.file.version}</span>}
                    <span className="files-tab__meta">{row.file.artifactId ? bytes(row.file.size) : (row.file.note ?? '')}</span>
                  </button>
                  {row.depth === 0 && row.file.description && <p className="files-tab__description">{row.file.description}</p>}
                </li>
              ),
            )}
          </ul>
        </section>
      ))}
      {open && (
        <div ref={viewerRef}>
          <FileViewer
            key={chosen}
            taskId={task.id}
            file={open}
            siblings={files}
            onFullWindow={() => open_file_viewer({ taskId: task.id, origin: open.origin, path: open.path })}
            onClose={() => setChosen(null)}
            onCopyToRepo={project ? () => setCopy({ origin: open.origin, paths: [open.path] }) : undefined}
          />
        </div>
      )}
      {copy && <CopyToCheckoutDialog task={task} origin={copy.origin} paths={copy.paths} onClose={() => setCopy(null)} />}
    </div>
  );
}
