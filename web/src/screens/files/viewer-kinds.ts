// How a task file is shown: its kind from its name or media type, and the words and signs for it.
import type { Tone } from '../../ui';

export type ViewerKind =
  | 'markdown' | 'html' | 'svg' | 'image' | 'pdf' | 'csv' | 'json' | 'mermaid' | 'diff' | 'code' | 'text' | 'binary';

const BY_EXTENSION: Readonly<Record<string, ViewerKind>> = Object.fromEntries(
  (
    [
      ['markdown', 'md markdown mdx'],
      ['html', 'html htm'],
      ['svg', 'svg'],
      ['image', 'png jpg jpeg gif webp avif bmp ico'],
      ['pdf', 'pdf'],
      ['csv', 'csv tsv'],
      ['json', 'json'],
      ['code', 'jsonl xml yaml yml toml ini css js mjs cjs jsx ts tsx py rb go rs java kt swift c h cc cpp hpp cs php sh bash zsh ps1 sql lua r dockerfile'],
      ['mermaid', 'mmd mermaid'],
      ['diff', 'diff patch'],
      ['text', 'txt log'],
      ['binary', 'zip gz tar docx xlsx pptx'],
    ] as const
  ).flatMap(([kind, exts]) => exts.split(' ').map((e) => [e, kind])),
);

const BY_NAME: Readonly<Record<string, ViewerKind>> = { dockerfile: 'code', makefile: 'code', readme: 'markdown', license: 'text' };

export function viewer_kind(path: string, mediaType: string | null | undefined): ViewerKind {
  const name = (path.split('/').pop() ?? '').toLowerCase();
  const dot = name.lastIndexOf('.');
  const byExtension = dot > 0 ? BY_EXTENSION[name.slice(dot + 1)] : undefined;
  if (byExtension) return byExtension;
  const byName = BY_NAME[name];
  if (byName) return byName;
  const type = (mediaType ?? '').toLowerCase().split(';')[0]!.trim();
  if (type === 'image/svg+xml') return 'svg';
  if (type.startsWith('image/')) return 'image';
  if (type === 'application/pdf') return 'pdf';
  if (type.startsWith('text/')) return 'text';
  return 'binary';
}

export const KIND_LABELS: Readonly<Record<ViewerKind, string>> = {
  markdown: 'Markdown', html: 'HTML page', svg: 'SVG image', image: 'Image', pdf: 'PDF', csv: 'Table', json: 'JSON',
  mermaid: 'Diagram', diff: 'Diff', code: 'Code', text: 'Text', binary: 'File',
};

export const KIND_ICONS: Readonly<Record<ViewerKind, string>> = {
  markdown: '¶', html: '‹›', svg: '◇', image: '▣', pdf: '▤', csv: '▦', json: '{}', mermaid: '⌬', diff: '±',
  code: '‹/›', text: '≡', binary: '◻',
};

/** Kinds that render their text, so a "Source" switch can show it plain. */
export const HAS_SOURCE_VIEW: ReadonlySet<ViewerKind> = new Set(['markdown', 'html', 'svg', 'csv', 'json', 'mermaid']);

export type FileStatus = 'added' | 'modified' | 'deleted' | 'renamed';
export const STATUS_TONES: Readonly<Record<FileStatus, Tone>> = {
  added: 'success', modified: 'neutral', deleted: 'danger', renamed: 'info',
};

export type FileOrigin = 'delivered' | 'changed';
export const ORIGIN_LABELS: Readonly<Record<FileOrigin, string>> = {
  delivered: 'Delivered to you', changed: 'Created or changed in the repo',
};

/** One task file among all of a task's: its origin and path. */
export const file_key = (origin: FileOrigin, path: string) => `${origin}\n${path}`;
