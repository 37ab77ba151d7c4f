import { useEffect, useLayoutEffect, useMemo, useRef, useState, type FormEvent, type MouseEvent } from 'react';

import { ApiError } from '../../api/errors';
import type { RepoFile } from '../../api/records/projects';
import { escape_html, highlight_lines, useColoured } from '../../conversation/renderers/highlight';
import { language_for_path } from '../../conversation/renderers/languages';
import { bytes } from '../../model/format';
import { useKeyedQuery } from '../../store/keyed-query';
import { Badge, Button } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

export const MAX_COLOURED_LINES = 20_000;

export interface CodeFileProps {
  repo: string;
  path: string;
  line: number | null;
  taskId?: string | null;
  onSelectLine: (line: number) => void;
  lineHref: (line: number) => string;
}

type Loaded = { file: RepoFile } | { missing: string };

/** The file's lines as shown: CR LF read as LF, and the empty piece after a final line feed dropped. */
export function file_lines(content: string): string[] {
  const lines = content.replace(/\r\n/g, '\n').split('\n');
  if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

export const clamp_line = (n: number, count: number) => Math.min(Math.max(1, Math.trunc(n) || 1), Math.max(1, count));

const utf8_size = (text: string) => new TextEncoder().encode(text).length;
const plural = (n: number, one: string, many: string) => `${n.toLocaleString('en')} ${n === 1 ? one : many}`;

function GoToLine({ count, onGo }: { count: number; onGo: (line: number) => void }) {
  const [value, setValue] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const n = Number(value);
    if (value.trim() === '' || !Number.isFinite(n)) return;
    onGo(clamp_line(n, count));
  };
  return (
    // Out-of-range numbers are clamped, not refused, so the browser must not block them.
    <form className="code-file__goto" aria-label="Go to line" noValidate onSubmit={submit}>
      <input
        className="code-input"
        type="number"
        min={1}
        max={count}
        aria-label="Go to line"
        placeholder="Line"
        value={value}
        onChange={(e) => setValue(e.target.value)}
      />
      <Button type="submit" size="sm">
        Go
      </Button>
    </form>
  );
}

/** Each line as markup: coloured up to the line limit, beyond it only escaped. */
export function line_html(lines: readonly string[], language: string | null): string[] {
  return lines.length > MAX_COLOURED_LINES ? lines.map(escape_html) : highlight_lines(lines, language);
}

/** Every row has this height in CSS pixels (code.css), so a line's place is known without drawing it. */
export const ROW_PX = 18;
/** Lines are drawn in blocks of this many; blocks out of view hold only their plain text. */
export const BLOCK_LINES = 200;
/** Lines drawn above and below the view. */
const MARGIN_LINES = 100;

/** The blocks to draw for a view of the lines from `top` down `height` pixels. */
export function drawn_blocks(top: number, height: number, count: number): { from: number; to: number } {
  const first = Math.max(0, Math.floor(top / ROW_PX) - MARGIN_LINES);
  const last = Math.min(count, Math.ceil((top + height) / ROW_PX) + MARGIN_LINES);
  return { from: Math.floor(first / BLOCK_LINES), to: Math.max(Math.floor(first / BLOCK_LINES), Math.ceil(last / BLOCK_LINES) - 1) };
}

/**
 * A block out of view: the same height, and its text hidden until the browser's find reaches it, so
 * find-in-page still sees every line; a match draws the block.
 */
function HiddenBlock({ lines, onFound }: { lines: readonly string[]; onFound: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const found = useRef(onFound);
  found.current = onFound;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.setAttribute('hidden', 'until-found');
    const reveal = () => found.current();
    el.addEventListener('beforematch', reveal);
    return () => el.removeEventListener('beforematch', reveal);
  }, []);
  return (
    <div ref={ref} className="code-file__hidden" style={{ height: lines.length * ROW_PX }}>
      {lines.join('\n')}
    </div>
  );
}

function Lines({ lines, language, line, lineHref, onSelectLine }: {
  lines: readonly string[];
  language: string | null;
  line: number | null;
  lineHref: (n: number) => string;
  onSelectLine: (n: number) => void;
}) {
  const colour = useColoured(language);
  const html = useMemo(() => line_html(lines, colour), [lines, colour]);
  const paneRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  // The block the browser's find revealed last stays drawn, so the match it scrolled to is there.
  const [found, setFound] = useState<number | null>(null);

  const measure = () => {
    const pane = paneRef.current;
    if (pane) setView({ top: pane.scrollTop, height: pane.clientHeight });
  };
  useLayoutEffect(() => {
    const pane = paneRef.current;
    if (!pane) return;
    if (line !== null) {
      pane.scrollTop = Math.max(0, (line - 1) * ROW_PX - (pane.clientHeight - ROW_PX) / 2);
    }
    measure();
  }, [line, html]);
  useEffect(() => {
    const pane = paneRef.current;
    if (!pane) return;
    let frame = 0;
    const onScroll = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(measure);
    };
    pane.addEventListener('scroll', onScroll, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onScroll);
    resize?.observe(pane);
    return () => {
      cancelAnimationFrame(frame);
      pane.removeEventListener('scroll', onScroll);
      resize?.disconnect();
    };
  }, []);

  const pick = (event: MouseEvent, n: number) => {
    if (event.button !== 0 || event.metaKey || event.ctrlKey || event.shiftKey) return;
    event.preventDefault();
    onSelectLine(n);
  };
  const row = (i: number) => {
    const n = i + 1;
    const selected = n === line;
    return (
      <div
        key={n}
        id={`code-L${n}`}
        className={`code-file__line${selected ? ' code-file__line--selected' : ''}`}
        aria-current={selected ? 'location' : undefined}
      >
        <a className="code-file__num" href={lineHref(n)} aria-label={`Line ${n}`} onClick={(e) => pick(e, n)}>
          {n}
        </a>
        {/* highlight_lines escapes all text; its only markup is the colouring library's spans */}
        <code className="code-file__text" dangerouslySetInnerHTML={{ __html: html[i] || ' ' }} />
      </div>
    );
  };

  const { from, to } = drawn_blocks(view.top, view.height, lines.length);
  const blocks = [];
  for (let b = 0; b * BLOCK_LINES < lines.length; b += 1) {
    const start = b * BLOCK_LINES;
    const end = Math.min(lines.length, start + BLOCK_LINES);
    if ((b >= from && b <= to) || b === found) {
      const rows = [];
      for (let i = start; i < end; i += 1) rows.push(row(i));
      blocks.push(<div key={`b${b}`} className="code-file__block">{rows}</div>);
    } else {
      blocks.push(<HiddenBlock key={`h${b}`} lines={lines.slice(start, end)} onFound={() => setFound(b)} />);
    }
  }
  return (
    <div ref={paneRef} className={`code-file__lines hljs${language ? ` language-${language}` : ''}`}>
      {blocks}
    </div>
  );
}

export function CodeFile({ repo, path, line, onSelectLine, lineHref }: CodeFileProps) {
  const query = useKeyedQuery<Loaded>(`file\n${repo}\n${path}`, (store) =>
    store.api.readRepoFile(repo, path).then(
      (file: RepoFile) => ({ file }),
      (error: unknown) => {
        if (error instanceof ApiError && error.status === 404) return { missing: path };
        throw error;
      },
    ),
  );
  const file = query.data && 'file' in query.data && query.data.file.path === path ? query.data.file : null;
  const lines = useMemo(() => (file && !file.binary ? file_lines(file.content) : []), [file]);

  let body;
  if (query.data && 'missing' in query.data && query.data.missing === path) {
    body = <p className="code-file__note">There is no file {path} in {repo}.</p>;
  } else if (query.error && !query.loading) {
    body = (
      <ErrorLine error={`Could not open ${path}: ${query.error}`} className="code-file__note" />
    );
  } else if (!file) {
    body = <p className="code-file__note">Loading {path}</p>;
  }

  if (body || !file) {
    return (
      <section className="code-file" aria-label={`${repo} / ${path}`}>
        <header className="code-file__head">
          <h2 className="code-file__title">
            {repo} / {path}
          </h2>
        </header>
        {body}
      </section>
    );
  }

  const language = language_for_path(path);
  const count = lines.length;
  const selected = line !== null && line >= 1 && line <= count ? line : null;
  const meta = [bytes(file.size)];
  if (!file.binary) meta.push(plural(count, 'line', 'lines'));
  if (language) meta.push(language);

  return (
    <section className="code-file" aria-label={`${repo} / ${path}`}>
      <header className="code-file__head">
        <h2 className="code-file__title">
          {repo} / {path}
        </h2>
        <span className="code-file__meta">{meta.join(' · ')}</span>
        {selected !== null && <span className="code-file__meta">Line {selected} selected</span>}
        {!file.binary && count > 0 && <GoToLine count={count} onGo={onSelectLine} />}
      </header>
      {file.binary ? (
        <p className="code-file__note">
          <Badge>binary</Badge> This is a binary file ({bytes(file.size)}); it is not shown.
        </p>
      ) : (
        <>
          {file.truncated && (
            <p className="code-file__note">
              <Badge tone="warning">truncated</Badge> This file is {bytes(file.size)}; only the first{' '}
              {bytes(utf8_size(file.content))} are shown.
            </p>
          )}
          {count === 0 && !file.truncated ? (
            <p className="code-file__note">Empty file.</p>
          ) : (
            <Lines lines={lines} language={language} line={selected} lineHref={lineHref} onSelectLine={onSelectLine} />
          )}
        </>
      )}
    </section>
  );
}
