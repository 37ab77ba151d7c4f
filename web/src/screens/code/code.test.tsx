import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { ApiError } from '../../api/errors';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { BLOCK_LINES, CodeFile, MAX_COLOURED_LINES, ROW_PX, drawn_blocks, file_lines, line_html } from './code-file';
import { CodeScreen, chosen_repo, type CodePlace } from './code-screen';
import { FileTree, MAX_MATCHES } from './file-tree';

const FILES = ['README.md', 'src/app.ts', 'src/lib/a.ts', 'src/lib/b.ts', 'docs/guide.md'];

function Tree({ files = FILES, selected = null as string | null, onOpen = (_: string) => {} }) {
  return <FileTree repo="web" files={files} selected={selected} onOpen={onOpen} />;
}

const rows = () => screen.getAllByRole('treeitem').map((r) => r.getAttribute('data-path'));
const current = () => screen.getAllByRole('treeitem').filter((r) => r.tabIndex === 0);
const key = (k: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key: k });

describe('FileTree', () => {
  it('walks, expands, collapses and opens by keyboard with one row in the tab order', () => {
    const onOpen = vi.fn();
    render(<Tree onOpen={onOpen} />);
    expect(screen.getByRole('tree', { name: 'Files of web' })).toBeTruthy();
    expect(rows()).toEqual(['docs', 'src', 'README.md']);
    current()[0]!.focus();

    const steps: [string, string | null, string[]][] = [
      ['ArrowDown', 'src', ['docs', 'src', 'README.md']],
      ['ArrowRight', 'src', ['docs', 'src', 'src/lib', 'src/app.ts', 'README.md']],
      ['ArrowRight', 'src/lib', ['docs', 'src', 'src/lib', 'src/app.ts', 'README.md']],
      [' ', 'src/lib', ['docs', 'src', 'src/lib', 'src/lib/a.ts', 'src/lib/b.ts', 'src/app.ts', 'README.md']],
      ['End', 'README.md', ['docs', 'src', 'src/lib', 'src/lib/a.ts', 'src/lib/b.ts', 'src/app.ts', 'README.md']],
      ['ArrowUp', 'src/app.ts', ['docs', 'src', 'src/lib', 'src/lib/a.ts', 'src/lib/b.ts', 'src/app.ts', 'README.md']],
      ['ArrowLeft', 'src', ['docs', 'src', 'src/lib', 'src/lib/a.ts', 'src/lib/b.ts', 'src/app.ts', 'README.md']],
      ['ArrowLeft', 'src', ['docs', 'src', 'README.md']],
      ['Home', 'docs', ['docs', 'src', 'README.md']],
    ];
    for (const [k, focused, shown] of steps) {
      key(k);
      expect([k, document.activeElement?.getAttribute('data-path'), rows()]).toEqual([k, focused, shown]);
      expect(current()).toHaveLength(1);
    }
    expect(current()[0]).toBe(document.activeElement);
    expect(onOpen).not.toHaveBeenCalled();

    key('End');
    key('Enter');
    expect(onOpen).toHaveBeenCalledWith('README.md');
  });

  it.each([
    ['nothing', null, null, true],
    ['the screen’s heading', 'heading', null, true],
    ['a button the user chose', 'button', null, false],
    ['nothing, with a file open', null, 'src/app.ts', false],
  ] as const)('takes the keyboard into the filter from %s: %s', (_, held, selected, taken) => {
    render(
      <div id="main-view">
        <h1 tabIndex={-1}>Code</h1>
        <button type="button">Elsewhere</button>
        <Tree selected={selected} />
      </div>,
    );
    const from = held === 'heading' ? screen.getByRole('heading') : held === 'button' ? screen.getByRole('button', { name: 'Elsewhere' }) : null;
    (document.activeElement as HTMLElement | null)?.blur();
    from?.focus();
    // the frame's move of the keyboard comes after the tree's first draw; the tree answers it in its next frame
    return new Promise<void>((done) =>
      requestAnimationFrame(() => {
        expect(document.activeElement === screen.getByRole('searchbox', { name: 'Filter files' })).toBe(taken);
        done();
      }),
    );
  });

  it('expands the ancestors of the selected file, also when the selection changes', () => {
    const { rerender } = render(<Tree selected="src/lib/b.ts" />);
    expect(rows()).toEqual(['docs', 'src', 'src/lib', 'src/lib/a.ts', 'src/lib/b.ts', 'src/app.ts', 'README.md']);
    expect(screen.getByRole('treeitem', { selected: true }).getAttribute('data-path')).toBe('src/lib/b.ts');
    expect(current()[0]!.getAttribute('data-path')).toBe('src/lib/b.ts');
    rerender(<Tree selected="docs/guide.md" />);
    expect(rows()).toContain('docs/guide.md');
  });

  it('filters to ranked matches, opens the best with Enter, moves in with Arrow Down and clears with Escape', () => {
    const onOpen = vi.fn();
    render(<Tree onOpen={onOpen} />);
    const filter = screen.getByRole('searchbox', { name: 'Filter files' });
    fireEvent.change(filter, { target: { value: ' libb ' } });
    expect(rows()).toEqual(['src/lib/b.ts']);
    expect(screen.getByRole('status').textContent).toBe('1 file matches');
    expect(screen.getByRole('treeitem').querySelectorAll('mark')).toHaveLength(4);
    fireEvent.keyDown(filter, { key: 'Enter' });
    expect(onOpen).toHaveBeenCalledWith('src/lib/b.ts');

    fireEvent.change(filter, { target: { value: 'zzz' } });
    expect(screen.getByRole('status').textContent).toBe('No files match');
    fireEvent.change(filter, { target: { value: 'ts' } });
    fireEvent.keyDown(filter, { key: 'ArrowDown' });
    expect(document.activeElement?.getAttribute('role')).toBe('treeitem');
    fireEvent.keyDown(filter, { key: 'Escape' });
    expect((filter as HTMLInputElement).value).toBe('');
    expect(rows()).toEqual(['docs', 'src', 'README.md']);
  });

  it('shows at most the match limit, with a "+" on the count', () => {
    const many = Array.from({ length: 400 }, (_, i) => `gen/file${i}.ts`);
    render(<Tree files={many} />);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Filter files' }), { target: { value: 'file' } });
    expect(screen.getAllByRole('treeitem')).toHaveLength(MAX_MATCHES);
    expect(screen.getByRole('status').textContent).toBe(`${MAX_MATCHES}+ files match`);
  });
});

function withStore(impls: Record<string, (...a: never[]) => unknown>, repos = ['web']) {
  const store = new VantrelStore(fake_client(impls));
  store.set({ status: 'online', repos });
  const wrap = (ui: ReactNode) => <StoreProvider store={store}>{ui}</StoreProvider>;
  return { store, wrap };
}

const repoFile = (path: string, content: string, more: object = {}) => ({
  path, size: new TextEncoder().encode(content).length, binary: false, content, truncated: false, ...more,
});

const hundred = Array.from({ length: 100 }, (_, i) => `const v${i + 1} = ${i + 1};`).join('\n') + '\n';

function FileAt({ path, start }: { path: string; start: number | null }) {
  const [line, setLine] = useState<number | null>(start);
  return <CodeFile repo="web" path={path} line={line} onSelectLine={setLine} lineHref={(n) => `#/code/web/${path}#L${n}`} />;
}

describe('CodeFile', () => {
  it('marks no line for a line past the end, and "Go to line" clamps 5000 to the last line', async () => {
    const { wrap } = withStore({ readRepoFile: (_n: never, p: never) => repoFile(p, hundred) });
    render(wrap(<FileAt path="src/v.ts" start={5000} />));
    await screen.findByText('1.5 KB · 100 lines · typescript');
    expect(document.querySelectorAll('.code-file__line')).toHaveLength(100);
    expect(document.querySelector('[aria-current="location"]')).toBeNull();
    expect(screen.queryByText(/selected$/)).toBeNull();

    fireEvent.change(screen.getByRole('spinbutton', { name: 'Go to line' }), { target: { value: '5000' } });
    fireEvent.click(screen.getByRole('button', { name: 'Go' }));
    const marked = document.querySelector('[aria-current="location"]');
    expect(marked?.id).toBe('code-L100');
    expect(screen.getByText('Line 100 selected')).toBeTruthy();
    expect(within(marked as HTMLElement).getByRole('link', { name: 'Line 100' }).getAttribute('href')).toBe('#/code/web/src/v.ts#L100');
  });

  it.each([
    ['a missing file', () => { throw new ApiError(404, 'not_found', 'no such file'); }, 'There is no file src/gone.ts in web.'],
    ['a failed read', () => { throw new ApiError(500, 'boom', 'disk on fire'); }, 'Could not open src/gone.ts: disk on fire'],
    ['a binary file', () => repoFile('src/gone.ts', '', { binary: true, size: 2048 }), 'binary This is a binary file (2.0 KB); it is not shown.'],
    ['an empty file', () => repoFile('src/gone.ts', ''), 'Empty file.'],
    ['a cut file', () => repoFile('src/gone.ts', 'é\n', { size: 300_000, truncated: true }), 'truncated This file is 293.0 KB; only the first 3 B are shown.'],
  ])('tells %s', async (_name, read, text) => {
    const { wrap } = withStore({ readRepoFile: read });
    render(wrap(<FileAt path="src/gone.ts" start={null} />));
    await screen.findByText((_, el) => el?.classList.contains('code-file__note') === true && el.textContent === text);
  });

  it('colours a file in the page', async () => {
    const { wrap } = withStore({ readRepoFile: (_n: never, p: never) => repoFile(p, 'const a = "x";\n') });
    render(wrap(<FileAt path="src/x.ts" start={null} />));
    await screen.findByText(/lines? · typescript/);
    expect(document.querySelector('.code-file__lines .hljs-keyword')).not.toBeNull();
  });

  it('colours up to the line limit and leaves a longer file plain', () => {
    const at_limit = line_html(Array(MAX_COLOURED_LINES).fill('let a = 1;'), 'typescript');
    expect(at_limit[MAX_COLOURED_LINES - 1]).toContain('hljs-keyword');
    const over = line_html(Array(MAX_COLOURED_LINES + 1).fill('let a = <b>;'), 'typescript');
    expect(over[0]).toBe('let a = &lt;b&gt;;');
  });

  it('draws the blocks in view with a margin, the rest as hidden text', async () => {
    const view = (line: number, height: number) => drawn_blocks((line - 1) * ROW_PX, height, 29_000);
    expect([view(1, 0), view(1, 800), view(350, 800), view(28_990, 800)]).toEqual([
      { from: 0, to: 0 }, { from: 0, to: 0 }, { from: 1, to: 2 }, { from: 144, to: 144 },
    ]);
    const thousand = Array.from({ length: 1000 }, (_, i) => `row ${i + 1}`).join('\n');
    const { wrap } = withStore({ readRepoFile: (_n: never, p: never) => repoFile(p, thousand) });
    render(wrap(<FileAt path="big.txt" start={null} />));
    await screen.findByText(/1,000 lines/);
    expect(document.querySelectorAll('.code-file__line')).toHaveLength(BLOCK_LINES);
    const hidden = [...document.querySelectorAll('.code-file__hidden')];
    expect(hidden.map((h) => h.getAttribute('hidden'))).toEqual(Array(4).fill('until-found'));
    expect(hidden[3]!.textContent).toContain('row 1000');
    // A find match in a hidden block draws it.
    fireEvent(hidden[3]!, new Event('beforematch'));
    expect(document.getElementById('code-L1000')).not.toBeNull();
  });

  it('reads CR LF as LF and drops only the last empty line', () => {
    expect(file_lines('a\r\nb\r\n')).toEqual(['a', 'b']);
    expect(file_lines('a\n\n')).toEqual(['a', '']);
    expect(file_lines('')).toEqual([]);
  });
});

describe('CodeScreen', () => {
  it('chooses the route repo, else a known task repo, else the first', () => {
    const cases: [string | null, string | null, string[], string | null][] = [
      ['docs', 'api', ['web', 'api'], 'docs'],
      [null, 'api', ['web', 'api'], 'api'],
      [null, 'gone', ['web', 'api'], 'web'],
      [null, null, [], null],
    ];
    for (const [route, task, repos, want] of cases) expect(chosen_repo(route, task, repos)).toBe(want);
  });

  it('lists the repo, opens a file from the tree and says when the list was cut', async () => {
    const navigate = vi.fn();
    const { wrap } = withStore(
      {
        listRepoFiles: () => ({ files: ['src/a.ts', 'README.md'], truncated: true }),
        readRepoFile: (_n: never, p: never) => repoFile(p, 'x\n'),
      },
      ['web', 'api'],
    );
    const href = (p: CodePlace) => `#/code/${p.repo}`;
    const { rerender } = render(wrap(<CodeScreen route={{ repo: null, path: null, line: null }} navigate={navigate} href={href} />));
    expect((screen.getByRole('combobox', { name: 'Repository' }) as HTMLSelectElement).value).toBe('web');
    await screen.findByText('Showing the first 2 files.');
    expect(screen.getByText('Pick a file')).toBeTruthy();
    fireEvent.click(screen.getByRole('treeitem', { name: 'README.md' }));
    expect(navigate).toHaveBeenLastCalledWith({ repo: 'web', path: 'README.md', line: null });
    fireEvent.change(screen.getByRole('combobox', { name: 'Repository' }), { target: { value: 'api' } });
    expect(navigate).toHaveBeenLastCalledWith({ repo: 'api', path: null, line: null });

    rerender(wrap(<CodeScreen route={{ repo: 'web', path: 'README.md', line: null }} navigate={navigate} href={href} />));
    await screen.findByText('2 B · 1 line · markdown');
    expect(screen.getByRole('treeitem', { selected: true }).getAttribute('data-path')).toBe('README.md');
  });

  it('shows the empty state without repos', async () => {
    const { wrap } = withStore({}, []);
    render(wrap(<CodeScreen route={{ repo: null, path: null, line: null }} navigate={() => {}} href={() => ''} />));
    expect(screen.getByText('No repos yet')).toBeTruthy();
    await act(async () => {});
  });
});
