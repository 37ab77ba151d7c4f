import { Fragment, memo, useMemo, useState, type ReactNode } from 'react';
import { diff_totals, parse_diff, side_by_side, type DiffFile, type DiffHunk, type DiffLine } from '../../model/text/diff';
import { SegmentedControl } from '../../ui';
import { highlight_lines, useColoured } from './highlight';
import { language_for_path } from './languages';
import { read_local, write_local } from '../../store/local-storage';

export const DIFF_LAYOUT_KEY = 'vantrel.diffLayout';
export const FOLD_OVER_LINES = 600;
export type DiffLayout = 'unified' | 'split';

export function read_diff_layout(): DiffLayout {
  return read_local(DIFF_LAYOUT_KEY) === 'split' ? 'split' : 'unified';
}

const write_diff_layout = (layout: DiffLayout) => write_local(DIFF_LAYOUT_KEY, layout);

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
export const opens_folded = (file: DiffFile) => file.additions + file.deletions > FOLD_OVER_LINES;

const code_route = (repo: string, path: string, taskId: string | null | undefined) =>
  `#/code/${encodeURIComponent(repo)}/${path.split('/').map(encodeURIComponent).join('/')}${taskId ? `?task=${encodeURIComponent(taskId)}` : ''}`;

const STATUS_TONES = { added: 'success', deleted: 'danger', renamed: 'info', copied: 'info' } as const;

/** Per line of the file, its coloured HTML: old and new sides are coloured as two texts of their own. */
export function colour_sides(file: Pick<DiffFile, 'path' | 'hunks'>, language: string | null = language_for_path(file.path)): Map<DiffLine, string> {
  const out = new Map<DiffLine, string>();
  const oldSide: DiffLine[] = [];
  const newSide: DiffLine[] = [];
  for (const hunk of file.hunks) {
    for (const line of hunk.lines) {
      if (line.kind === 'del' || line.kind === 'context') oldSide.push(line);
      if (line.kind === 'add' || line.kind === 'context') newSide.push(line);
    }
  }
  const put = (lines: DiffLine[]) => {
    const html = highlight_lines(lines.map((l) => l.text), language);
    lines.forEach((l, i) => {
      if (!out.has(l) || l.kind !== 'context') out.set(l, html[i] ?? '');
    });
  };
  put(oldSide);
  put(newSide);
  return out;
}

export interface LineNotes {
  /** new-side line numbers that carry notes */
  has: (line: number) => boolean;
  onComment: (line: number) => void;
  render: (line: number) => ReactNode;
}

const SIGNS = { add: '+', del: '-', context: ' ', note: '\\' } as const;

function Code({ line, html }: { line: DiffLine; html: string | undefined }) {
  if (line.kind === 'note' || html === undefined) return <td className="diff__code">{line.text}</td>;
  // colouring output: escaped text with the colouring library's spans only
  return <td className="diff__code" dangerouslySetInnerHTML={{ __html: html }} />;
}

function UnifiedHunk({ hunk, colours, notes }: { hunk: DiffHunk; colours: Map<DiffLine, string>; notes: LineNotes | undefined }) {
  return (
    <>
      <tr className="diff__hunk">
        <td colSpan={4}>{hunk.header}</td>
      </tr>
      {hunk.lines.map((line, i) => {
        const n = line.newNo;
        const noted = notes && n !== null && line.kind !== 'del' && notes.has(n);
        return (
          <Fragment key={i}>
            <tr className={`diff__row diff__row--${line.kind}`}>
              <td className="diff__no">{line.oldNo ?? ''}</td>
              <td className="diff__no">
                {notes && n !== null && line.kind !== 'del' ? (
                  <button type="button" className="diff__comment" aria-label={`Comment on line ${n}`} onClick={() => notes.onComment(n)}>
                    {n}
                  </button>
                ) : (
                  (n ?? '')
                )}
              </td>
              <td className="diff__sign" aria-hidden>{SIGNS[line.kind]}</td>
              <Code line={line} html={colours.get(line)} />
            </tr>
            {noted && (
              <tr className="diff__notes">
                <td colSpan={4}>{notes.render(n)}</td>
              </tr>
            )}
          </Fragment>
        );
      })}
    </>
  );
}

function SplitHunk({ hunk, colours }: { hunk: DiffHunk; colours: Map<DiffLine, string> }) {
  const side = (line: DiffLine | null, which: 'old' | 'new') =>
    line === null ? (
      <>
        <td className="diff__no diff__empty" />
        <td className="diff__code diff__empty" />
      </>
    ) : (
      <>
        <td className="diff__no">{(which === 'old' ? line.oldNo : line.newNo) ?? ''}</td>
        <Code line={line} html={colours.get(line)} />
      </>
    );
  return (
    <>
      <tr className="diff__hunk">
        <td colSpan={4}>{hunk.header}</td>
      </tr>
      {side_by_side(hunk).map((row, i) => (
        <tr key={i} className={`diff__row diff__pair diff__pair--${row.left?.kind ?? 'none'}-${row.right?.kind ?? 'none'}`}>
          <Fragment>{side(row.left, 'old')}</Fragment>
          <Fragment>{side(row.right, 'new')}</Fragment>
        </tr>
      ))}
    </>
  );
}

const FileSection = memo(function FileSection({
  file,
  layout,
  repo,
  taskId,
  notes,
}: {
  file: DiffFile;
  layout: DiffLayout;
  repo: string | null | undefined;
  taskId: string | null | undefined;
  notes: LineNotes | undefined;
}) {
  const [open, setOpen] = useState(() => !opens_folded(file));
  const language = useColoured(language_for_path(file.path));
  const colours = useMemo(() => (open ? colour_sides(file, language) : new Map<DiffLine, string>()), [file, open, language]);
  const renamed = (file.status === 'renamed' || file.status === 'copied') && file.oldPath && file.newPath;
  const shownPath = renamed ? `${file.oldPath} → ${file.newPath}` : file.path;
  const tone = file.status === 'modified' ? null : STATUS_TONES[file.status];
  return (
    <section className="diff__file" aria-label={`Changes in ${file.path}`}>
      <header className="diff__file-head">
        <button type="button" className="diff__fold" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          <span aria-hidden>{open ? '▾' : '▸'}</span>
          <span className="diff__path">{shownPath}</span>
        </button>
        {tone && <span className={`v-badge v-badge--${tone}`}>{file.status}</span>}
        {file.modeChange && <span className="diff__mode">{`mode ${file.modeChange}`}</span>}
        <span className="diff__counts">
          <span className="diff__add">{`+${file.additions}`}</span> <span className="diff__del">{`−${file.deletions}`}</span>
        </span>
        {repo && (
          <a
            className="diff__open"
            href={code_route(repo, file.path, taskId)}
            aria-label={`Open ${file.path} in the code viewer`}
            title={`Open ${file.path} in the code viewer, as it is in ${repo}`}
          >
            Open
          </a>
        )}
      </header>
      {open &&
        (file.binary ? (
          <p className="diff__binary">Binary file not shown.</p>
        ) : (
          // Focusable, so a keyboard can scroll long lines sideways.
          <div className="diff__scroll" tabIndex={0} role="group" aria-label={`Lines of ${shownPath}`}>
            <table className={`diff__table diff__table--${layout}`}>
              <tbody>
                {file.hunks.map((hunk, i) =>
                  layout === 'split' ? (
                    <SplitHunk key={i} hunk={hunk} colours={colours} />
                  ) : (
                    <UnifiedHunk key={i} hunk={hunk} colours={colours} notes={notes} />
                  ),
                )}
              </tbody>
            </table>
          </div>
        ))}
    </section>
  );
});

const LAYOUTS = [
  { value: 'unified', label: 'Unified' },
  { value: 'split', label: 'Side by side' },
] as const;

export function DiffView({ text, repo, taskId, notes }: { text: string; repo?: string | null; taskId?: string | null; notes?: LineNotes }) {
  const files = useMemo(() => parse_diff(text), [text]);
  const [chosen, setChosen] = useState<DiffLayout>(read_diff_layout);
  if (files.length === 0) return <p className="diff diff--empty">Empty diff.</p>;
  const totals = diff_totals(files);
  // line notes sit under rows of the unified table
  const layout = notes ? 'unified' : chosen;
  return (
    <div className="diff">
      <div className="diff__toolbar">
        <span>{`${plural(files.length, 'file', 'files')} changed`}</span>
        <span className="diff__add">{`+${totals.additions}`}</span>
        <span className="diff__del">{`−${totals.deletions}`}</span>
        {!notes && (
          <SegmentedControl
            label="Diff layout"
            options={LAYOUTS}
            value={chosen}
            onChange={(v) => {
              setChosen(v);
              write_diff_layout(v);
            }}
          />
        )}
      </div>
      {files.map((file, i) => (
        <FileSection key={`${i}:${file.path}`} file={file} layout={layout} repo={repo} taskId={taskId} notes={notes} />
      ))}
    </div>
  );
}
