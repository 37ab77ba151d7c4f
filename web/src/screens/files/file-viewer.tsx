import './files.css';
import '../../conversation/renderers/renderers.css';

import { useEffect, useMemo, useState } from 'react';

import type { FileVersion } from '../../api/records/task-tools';
import { DiagramView, svg_data_url } from '../../conversation/renderers/diagram-view';
import { DiffView } from '../../conversation/renderers/diff-view';
import { HtmlFrame } from '../../conversation/renderers/html-frame';
import { language_for_path } from '../../conversation/renderers/languages';
import { MarkdownView } from '../../conversation/renderers/markdown-view';
import { PdfPages } from '../../conversation/renderers/pdf-pages';
import { shell_info } from '../../desktop/shell';
import { artifact_file, open_task_file, save_task_file } from '../../desktop/task-files';
import { bytes } from '../../model/format';
import { error_message, useVantrelStore } from '../../store/hooks';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button } from '../../ui';
import { DataTable } from './data-table';
import { cut_text, image_path, markdown_images, may_open, version_label, type TaskFileRecord } from './file-rules';
import { json_table, parse_delimited } from './table-data';
import { text_diff } from './text-diff';
import { SourceLines, useArtifactBytes, useArtifactText, useBlobUrl } from './viewer-parts';
import { HAS_SOURCE_VIEW, KIND_LABELS, STATUS_TONES, viewer_kind, type ViewerKind } from './viewer-kinds';
import { visible_text } from '../../model/text/visible-text';

export interface FileViewerProps {
  taskId: string;
  file: TaskFileRecord;
  /** The task's other files, where relative Markdown images are found. */
  siblings: readonly TaskFileRecord[];
  onFullWindow?: (() => void) | undefined;
  onClose: () => void;
  onCopyToRepo?: (() => void) | undefined;
}

type Mode = 'view' | 'source' | 'compare';
type Status = { text: string; error: boolean } | null;

const IMAGE_KINDS: ReadonlySet<ViewerKind> = new Set(['image', 'svg']);

function Note({ children, alert = false }: { children: string; alert?: boolean }) {
  return (
    <p className="file-viewer__note" role={alert ? 'alert' : undefined}>
      {children}
    </p>
  );
}

function ImageBody({ artifactId, path, mediaType }: { artifactId: string; path: string; mediaType: string }) {
  const loaded = useArtifactBytes(artifactId);
  const held = loaded.data?.id === artifactId ? loaded.data.bytes : null;
  const url = useBlobUrl(held, mediaType);
  if (loaded.error && !held) return <Note alert>{`Could not load the image: ${loaded.error}`}</Note>;
  if (!url) return <Note>Loading the image</Note>;
  return <img className="file-viewer__image" src={url} alt={path} />;
}

function PdfBody({ artifactId }: { artifactId: string }) {
  const loaded = useArtifactBytes(artifactId);
  const held = loaded.data?.id === artifactId ? loaded.data.bytes : null;
  if (loaded.error && !held) return <Note alert>{`Could not load the PDF: ${loaded.error}`}</Note>;
  if (!held) return <Note>Loading the PDF</Note>;
  return <PdfPages bytes={held} />;
}

/** Blob URLs for the task images a Markdown text points at, all freed when the viewer closes. */
function useMarkdownImages(text: string | null, file: TaskFileRecord, siblings: readonly TaskFileRecord[]) {
  const store = useVantrelStore();
  const [urls, setUrls] = useState<Readonly<Record<string, string>>>({});
  const wanted = useMemo(() => {
    if (text === null) return [];
    const paths = new Set<string>();
    for (const href of markdown_images(text)) {
      const path = image_path(file.path, href);
      if (path) paths.add(path);
    }
    return siblings.filter((s) => s.origin === file.origin && s.artifactId && paths.has(s.path) && IMAGE_KINDS.has(viewer_kind(s.path, s.mediaType)));
  }, [text, file, siblings]);
  useEffect(() => {
    let live = true;
    const made: string[] = [];
    for (const image of wanted) {
      store.artifactBytes(image.artifactId!).then(
        (data) => {
          if (!live) return;
          const url = URL.createObjectURL(new Blob([data as BlobPart], { type: image.mediaType }));
          made.push(url);
          setUrls((held) => ({ ...held, [image.path]: url }));
        },
        () => {},
      );
    }
    return () => {
      live = false;
      for (const url of made) URL.revokeObjectURL(url);
      setUrls({});
    };
  }, [store, wanted]);
  return (href: string) => {
    const path = image_path(file.path, href);
    return path === null ? null : (urls[path] ?? null);
  };
}

function TextBody({ kind, file, text, previous, mode, scripts, siblings }: {
  kind: ViewerKind;
  file: TaskFileRecord;
  text: string;
  previous: string | null;
  mode: Mode;
  scripts: boolean;
  siblings: readonly TaskFileRecord[];
}) {
  const loadImage = useMarkdownImages(kind === 'markdown' && mode === 'view' ? text : null, file, siblings);
  const { text: shown, cut } = cut_text(text);
  const language = language_for_path(file.path);
  const source = <SourceLines text={shown} language={language} label={`Source of ${file.path}`} />;

  let body;
  if (mode === 'compare' && previous !== null) {
    const diff = text_diff(previous, text, file.path);
    if (diff === null) return <Note>These versions are too large to compare here.</Note>;
    if (diff === '') return <Note>This version has the same text as the one before.</Note>;
    return <DiffView text={diff} repo={null} taskId={null} />;
  }
  if (kind === 'html' && mode === 'view') return <HtmlFrame html={text} scripts={scripts} title={`Preview of ${file.path}`} />;
  if (mode === 'source' || kind === 'code' || kind === 'text') body = source;
  else if (kind === 'svg') body = <img className="file-viewer__image" src={svg_data_url(text)} alt={file.path} />;
  else if (kind === 'markdown') body = <MarkdownView text={shown} loadImage={loadImage} />;
  else if (kind === 'mermaid') body = <DiagramView source={shown} />;
  else if (kind === 'diff') body = <DiffView text={shown} repo={null} taskId={null} />;
  else if (kind === 'csv') {
    const data = parse_delimited(shown, file.path.toLowerCase().endsWith('.tsv') ? '\t' : ',');
    body = data.columns.length === 0 ? <Note>This file is empty.</Note> : <DataTable data={data} label={`Table ${file.path}`} />;
  } else if (kind === 'json') {
    let value: unknown;
    let parsed = true;
    try {
      value = JSON.parse(shown);
    } catch {
      parsed = false;
    }
    const table = parsed ? json_table(value) : null;
    body = table ? (
      <DataTable data={table} label={`Table ${file.path}`} />
    ) : (
      <SourceLines text={parsed ? JSON.stringify(value, null, 2) : shown} language="json" label={`Source of ${file.path}`} />
    );
  } else body = source;
  return (
    <>
      {body}
      {cut && (
        <Note>{`Showing the first ${bytes(new TextEncoder().encode(shown).length)} of ${bytes(file.size)}; save the file to read the rest.`}</Note>
      )}
    </>
  );
}

function Body({ kind, file, artifactId, previousId, mode, scripts, siblings }: {
  kind: ViewerKind;
  file: TaskFileRecord;
  artifactId: string | null;
  previousId: string | null;
  mode: Mode;
  scripts: boolean;
  siblings: readonly TaskFileRecord[];
}) {
  const texty = artifactId !== null && !['image', 'pdf', 'binary'].includes(kind);
  const current = useArtifactText(texty ? artifactId : null);
  const before = useArtifactText(texty && mode === 'compare' ? previousId : null);
  if (artifactId === null) {
    if (file.status === 'deleted') return <Note>The task deleted this file.</Note>;
    return <Note>{`No content to show${file.note ? `: ${file.note}` : ''}.`}</Note>;
  }
  if (kind === 'image') return <ImageBody artifactId={artifactId} path={file.path} mediaType={file.mediaType} />;
  if (kind === 'pdf') return <PdfBody artifactId={artifactId} />;
  if (kind === 'binary') {
    return <Note>{`No preview for this kind of file (${file.mediaType}). Save it to open it in its own program.`}</Note>;
  }
  const text = current.data?.id === artifactId ? current.data.text : null;
  const previous = mode === 'compare' && before.data?.id === previousId ? before.data.text : null;
  const failed = current.error ?? (mode === 'compare' ? before.error : null);
  if (failed && (text === null || (mode === 'compare' && previous === null))) return <Note alert>{`Could not load the file: ${failed}`}</Note>;
  if (text === null || (mode === 'compare' && previous === null)) return <Note>Loading the file</Note>;
  return <TextBody kind={kind} file={file} text={text} previous={previous} mode={mode} scripts={scripts} siblings={siblings} />;
}

/** One task file: its versions, its content by kind, and saving, opening and copying it. */
export function FileViewer({ taskId, file, siblings, onFullWindow, onClose, onCopyToRepo }: FileViewerProps) {
  const store = useVantrelStore();
  const kind = viewer_kind(file.path, file.mediaType);
  const [mode, setMode] = useState<Mode>('view');
  const [scripts, setScripts] = useState(false);
  const [chosen, setChosen] = useState<number | null>(null);
  const [status, setStatus] = useState<Status>(null);

  const versionsKey = file.versions > 1 && file.artifactId ? `file-versions\n${taskId}\n${file.origin}\n${file.path}\n${file.artifactId}` : null;
  const versions = useKeyedQuery<FileVersion[]>(versionsKey, async (s) => (await s.api.listFileVersions(taskId, { origin: file.origin, path: file.path })).versions);
  const list = versionsKey ? (versions.data ?? []) : [];
  const latest = list.length > 0 ? list[list.length - 1]!.version : file.version;
  const shownVersion = chosen ?? latest;
  const at = list.findIndex((v) => v.version === shownVersion);
  const shown = at >= 0 ? list[at]! : null;
  const previous = at > 0 ? list[at - 1]! : null;
  const artifactId = shown?.artifactId ?? file.artifactId ?? null;
  const effectiveMode: Mode = mode === 'compare' && !previous ? 'view' : mode === 'source' && !HAS_SOURCE_VIEW.has(kind) ? 'view' : mode;

  const name = file.path.split('/').pop() ?? file.path;
  const taskFile = () => artifact_file(artifactId!, file.path, () => store.artifactBytes(artifactId!));
  const run = (action: () => Promise<string | null>) => {
    setStatus(null);
    action().then(
      (text) => text !== null && setStatus({ text, error: false }),
      (error: unknown) => setStatus({ text: error_message(error), error: true }),
    );
  };
  const save = () => run(async () => {
    const saved = await save_task_file(taskFile());
    return saved === null ? null : `Saved ${saved}`;
  });
  const open = () => run(async () => {
    await open_task_file(taskFile());
    return `Opened ${visible_text(name)}`;
  });
  const inShell = shell_info() !== null;

  return (
    <section className="file-viewer" aria-label={`File ${visible_text(file.path)}`}>
      <header className="file-viewer__head">
        <div className="file-viewer__title">
          <h2 className="file-viewer__name" title={visible_text(file.path)}>
            {visible_text(file.path)}
          </h2>
          <span className="file-viewer__meta">
            {KIND_LABELS[kind]} · {bytes(shown?.size ?? file.size)}
          </span>
          {file.status && <Badge tone={STATUS_TONES[file.status]}>{file.status}</Badge>}
          {list.length > 1 && (
            <select
              className="code-input file-viewer__version"
              aria-label="Version"
              value={shownVersion}
              onChange={(e) => setChosen(Number(e.target.value))}
            >
              {[...list].reverse().map((v) => (
                <option key={v.version} value={v.version}>
                  {version_label(v.version, latest)}
                </option>
              ))}
            </select>
          )}
        </div>
        <div className="file-viewer__actions" role="toolbar" aria-label="File actions">
          {HAS_SOURCE_VIEW.has(kind) && artifactId && (
            <Button size="sm" variant="ghost" aria-pressed={effectiveMode === 'source'} onClick={() => setMode(effectiveMode === 'source' ? 'view' : 'source')}>
              Source
            </Button>
          )}
          {previous && (
            <Button
              size="sm"
              variant="ghost"
              aria-pressed={effectiveMode === 'compare'}
              title={`What changed since version ${previous.version}`}
              onClick={() => setMode(effectiveMode === 'compare' ? 'view' : 'compare')}
            >
              Compare
            </Button>
          )}
          {kind === 'html' && effectiveMode === 'view' && artifactId && (
            <Button
              size="sm"
              variant="ghost"
              aria-pressed={scripts}
              title="Let the page run its own scripts, inside its frame (no network, no access to Vantrel)"
              onClick={() => setScripts((s) => !s)}
            >
              {scripts ? 'Scripts on' : 'Run scripts'}
            </Button>
          )}
          {artifactId && (
            <Button size="sm" variant="ghost" onClick={save}>
              Save to…
            </Button>
          )}
          {artifactId && inShell && may_open(file.path) && (
            <Button size="sm" variant="ghost" onClick={open}>
              Open
            </Button>
          )}
          {artifactId && onCopyToRepo && (
            <Button size="sm" variant="ghost" onClick={onCopyToRepo}>
              Copy into my repo
            </Button>
          )}
          {onFullWindow && (
            <Button size="sm" variant="ghost" aria-label="Open full window" title="Open full window" onClick={onFullWindow}>
              ⤢
            </Button>
          )}
          <Button size="sm" variant="ghost" aria-label="Close the viewer" title="Close the viewer" onClick={onClose}>
            ✕
          </Button>
        </div>
        {(shown?.description ?? file.description) && <p className="file-viewer__description">{shown?.description ?? file.description}</p>}
        {status && (
          <p className={`file-viewer__status${status.error ? ' file-viewer__status--error' : ''}`} role={status.error ? 'alert' : 'status'}>
            {status.text}
          </p>
        )}
      </header>
      {/* focusable, so PageDown, End and the arrows scroll what it shows: a PDF, a page, a diagram */}
      <div className="file-viewer__body" tabIndex={0} role="region" aria-label={`Contents of ${visible_text(file.path)}`}>
        <Body kind={kind} file={file} artifactId={artifactId} previousId={previous?.artifactId ?? null} mode={effectiveMode} scripts={scripts} siblings={siblings} />
      </div>
    </section>
  );
}
