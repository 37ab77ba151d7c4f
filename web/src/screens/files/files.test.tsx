import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fake_shell } from '../../desktop/fake-shell.fixture';
import type { Artifact, Task } from '../../model/records';
import { fake_client } from '../../store/fake-client';
import { StoreProvider } from '../../store/hooks';
import { VantrelStore } from '../../store/store';
import { BrowserCheckReport } from './browser-check-report';
import { DataTable } from './data-table';
import type { TaskFileRecord } from './file-rules';
import { FileViewer } from './file-viewer';
import { FilesTab, file_tree_rows } from './files-tab';
import { FullWindowViewer } from './full-window-viewer';
import { source_html } from './viewer-parts';
import { MAX_COLOURED_SOURCE_LINES } from './file-rules';

const made: string[] = [];
const revoked: string[] = [];
beforeEach(() => {
  made.length = 0;
  revoked.length = 0;
  let n = 0;
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `blob:test/${(n += 1)}`;
    made.push(url);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url: string) => void revoked.push(url));
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function file(path: string, more: Partial<TaskFileRecord> = {}): TaskFileRecord {
  return {
    path, origin: 'delivered', status: 'added', renamedFrom: null, artifactId: `art:${path}`, mediaType: 'text/plain', size: 10,
    description: null, version: 1, versions: 1, updatedAt: '2026-01-01T00:00:00Z', note: null, ...more,
  };
}

function withStore(contents: Record<string, string>, impls: Record<string, (...a: never[]) => unknown> = {}) {
  const client = fake_client({
    artifactContent: (id: string) => {
      if (!(id in contents)) throw new Error(`no ${id}`);
      return contents[id];
    },
    artifactBytes: (id: string) => new TextEncoder().encode(contents[id] ?? 'png'),
    ...impls,
  });
  const store = new VantrelStore(client);
  store.set({ status: 'online' });
  const wrap = (ui: ReactNode) => <StoreProvider store={store}>{ui}</StoreProvider>;
  return { client, store, wrap };
}

const viewer = (f: TaskFileRecord, siblings: TaskFileRecord[] = [f], more: object = {}) => (
  <FileViewer taskId="t1" file={f} siblings={siblings} onClose={() => {}} {...more} />
);

describe('FileViewer', () => {
  it('loads Markdown images from the task files as blob URLs, refuses one above the root, and frees them on close', async () => {
    const notes = file('notes/launch.md', { mediaType: 'text/markdown' });
    const chart = file('notes/img/chart.png', { mediaType: 'image/png' });
    const outside = file('outside.png', { mediaType: 'image/png' });
    const { wrap, client } = withStore({ [notes.artifactId!]: '# Notes\n\n![Chart](img/chart.png)\n\n![Out](../../outside.png)\n' });
    const { unmount } = render(wrap(viewer(notes, [notes, chart, outside])));
    await waitFor(() => expect(screen.getByRole('img', { name: 'Chart' }).getAttribute('src')).toBe('blob:test/1'));
    expect(screen.queryByRole('img', { name: 'Out' })?.getAttribute('src') ?? null).toBeNull();
    expect(client.calls.filter(([n]) => n === 'artifactBytes').map(([, a]) => a[0])).toEqual([chart.artifactId]);
    unmount();
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('shows the newest of three versions, compares with the one before, and offers no comparison for the first', async () => {
    const notes = file('CHANGES.txt', { versions: 3, version: 3, artifactId: 'v3' });
    const version = (v: number) => ({ version: v, artifactId: `v${v}`, size: 5, sha256: 'a'.repeat(64), description: null, createdAt: '2026-01-01T00:00:00Z' });
    const { wrap } = withStore({ v1: 'one\n', v2: 'one\ntwo\n', v3: 'one\nTWO\n' }, { listFileVersions: () => ({ versions: [1, 2, 3].map(version) }) });
    render(wrap(viewer(notes)));
    const select = (await screen.findByRole('combobox', { name: 'Version' })) as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(['Version 3 (latest)', 'Version 2', 'Version 1']);
    await screen.findByText('TWO');
    fireEvent.click(screen.getByRole('button', { name: 'Compare' }));
    expect(screen.getByRole('button', { name: 'Compare' }).getAttribute('title')).toBe('What changed since version 2');
    await waitFor(() => expect(document.querySelector('.file-viewer__body')?.textContent).toMatch(/two.*TWO|TWO.*two/s));
    // what it shows is in the tab order, so the keys that scroll reach it
    expect(screen.getByRole('region', { name: 'Contents of CHANGES.txt' }).tabIndex).toBe(0);
    fireEvent.change(select, { target: { value: '1' } });
    expect(screen.queryByRole('button', { name: 'Compare' })).toBeNull();
    await screen.findByText('one');
  });

  it.each([
    ['a deleted file', file('src/old.ts', { artifactId: null, status: 'deleted' }), 'The task deleted this file.'],
    ['a file the engine did not keep', file('big.bin', { artifactId: null, note: 'too large' }), 'No content to show: too large.'],
    ['a binary file', file('bundle.zip', { mediaType: 'application/zip' }), 'No preview for this kind of file (application/zip). Save it to open it in its own program.'],
  ])('tells %s', (_name, f, text) => {
    const { wrap } = withStore({});
    render(wrap(viewer(f)));
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Save to…' }) === null).toBe(f.artifactId === null);
  });

  it('cuts a text over a million characters and says how much is shown', async () => {
    const long = file('big.log', { size: 1_500_000 });
    const { wrap } = withStore({ [long.artifactId!]: 'x'.repeat(1_500_000) });
    render(wrap(viewer(long)));
    await screen.findByText('Showing the first 976.6 KB of 1.4 MB; save the file to read the rest.');
  });

  it('offers Open in the shell only for names the desktop would not run, and shows a refusal by content', async () => {
    const { sent } = fake_shell({ 'POST /open': { status: 400, body: { error: 'bad_request', message: 'This type of file could run as a program, so it is not opened; save it instead' } } });
    const cases: [string, boolean][] = [['deploy.sh', false], ['Tool.AppImage', false], ['run.txt', true]];
    for (const [name, offered] of cases) {
      const { wrap } = withStore({ [`art:${name}`]: '#!/bin/sh\n' });
      const { unmount } = render(wrap(viewer(file(name))));
      expect([name, screen.queryByRole('button', { name: 'Open' }) !== null]).toEqual([name, offered]);
      if (offered) {
        fireEvent.click(screen.getByRole('button', { name: 'Open' }));
        expect((await screen.findByRole('alert')).textContent).toBe('This type of file could run as a program, so it is not opened; save it instead');
        expect(sent.at(-1)?.body).toEqual({ path: '/api/v1/artifacts/art%3Arun.txt/content?download=1', name: 'run.txt' });
      }
      unmount();
    }
  });

  it('shows an HTML file in a frame whose scripts run only once asked, and its source on request', async () => {
    const page = file('site/index.html', { mediaType: 'text/html' });
    const { wrap } = withStore({ [page.artifactId!]: '<h1>Hi</h1><script>1</script>' });
    render(wrap(viewer(page)));
    const frame = await screen.findByTitle('Preview of site/index.html');
    expect(frame.getAttribute('sandbox')).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Run scripts' }));
    expect(screen.getByTitle('Preview of site/index.html').getAttribute('sandbox')).toBe('allow-scripts');
    expect(screen.getByRole('button', { name: 'Scripts on' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Source' }));
    expect(screen.getByLabelText('Source of site/index.html').textContent).toBe('<h1>Hi</h1><script>1</script>');
    expect(screen.queryByRole('button', { name: 'Scripts on' })).toBeNull();
  });

  it('renders JSON rows as a table and other JSON as its source', async () => {
    const rows = file('people.json', { mediaType: 'application/json' });
    const other = file('config.json', { mediaType: 'application/json' });
    const { wrap } = withStore({ [rows.artifactId!]: '[{"name":"Ada","age":36}]', [other.artifactId!]: '{"a":1}' });
    const { unmount } = render(wrap(viewer(rows)));
    expect(within(await screen.findByRole('table')).getByText('Ada')).toBeTruthy();
    unmount();
    render(wrap(viewer(other)));
    expect((await screen.findByLabelText('Source of config.json')).textContent).toBe('{\n  "a": 1\n}');
  });
});

describe('source_html', () => {
  it('numbers every line, escapes the text and colours up to the line limit', () => {
    const source = (n: number) => `${Array(n).fill('let a = <b>;').join('\n')}\n`;
    const at = source_html(source(MAX_COLOURED_SOURCE_LINES), 'typescript').split('\n');
    expect(at).toHaveLength(MAX_COLOURED_SOURCE_LINES);
    expect(at[MAX_COLOURED_SOURCE_LINES - 1]).toContain('hljs-keyword');
    const over = source_html(source(MAX_COLOURED_SOURCE_LINES + 1), 'typescript').split('\n');
    expect([over.length, over[0]]).toEqual([MAX_COLOURED_SOURCE_LINES + 1, '<span class="file-source__line">let a = &lt;b&gt;;</span>']);
  });
});

describe('DataTable', () => {
  it('draws 500 rows at a time and sorts by a header: ascending, descending, the file order', () => {
    const rows = Array.from({ length: 600 }, (_, i) => [String((i * 7 + 5) % 600), `r${i}`]);
    render(<DataTable data={{ columns: ['n', ''], rows }} label="Table t" />);
    const body = () => screen.getByRole('table').querySelectorAll('tbody tr');
    const first = () => body()[0]!.children[1]!.textContent;
    expect(body()).toHaveLength(500);
    expect(screen.getByText('600 rows · 2 columns')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Column 2' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show 100 more' }));
    expect(body()).toHaveLength(600);
    expect(screen.queryByRole('button', { name: /more$/ })).toBeNull();
    const sort = screen.getByRole('button', { name: 'n' });
    const seen = [first()];
    for (let i = 0; i < 3; i += 1) {
      fireEvent.click(sort);
      seen.push(first());
    }
    expect(seen).toEqual(['5', '0', '599', '5']);
  });
});

const task = { id: 't1', title: 'Launch', repo: 'web' } as Task;

describe('FilesTab', () => {
  const files = [
    file('site/index.html', { mediaType: 'text/html', description: 'not shown: in a folder' }),
    file('site/css/a.css'),
    file('notes.md', { description: 'The notes', versions: 2, version: 2 }),
    file('src/app.ts', { origin: 'changed', status: 'modified' }),
    file('src/gone.ts', { origin: 'changed', status: 'deleted', artifactId: null }),
  ];

  it('orders folders before files and indents by depth', () => {
    expect(file_tree_rows(files.slice(0, 3)).map((r) => `${r.depth}:${r.kind === 'folder' ? `${r.path}/` : r.name}`)).toEqual([
      '0:site/', '1:site/css/', '2:a.css', '1:index.html', '0:notes.md',
    ]);
  });

  it('filters by origin, saves a folder as a zip, opens a file and copies the changes with content', async () => {
    const { wrap } = withStore({ [files[2]!.artifactId!]: '# Notes' }, {
      listTaskFiles: () => ({ files }),
      listFileVersions: () => ({ versions: [] }),
      taskFilesZip: () => new Uint8Array([1]),
      copyTaskFiles: () => ({ approval: null, overwrites: ['src/app.ts'], copied: 0 }),
    });
    const { sent } = fake_shell({ 'POST /save': { body: { saved: '/home/u/Downloads/t1-site-files.zip' } } });
    render(wrap(<FilesTab task={task} detail={undefined} />));
    await screen.findByText('Delivered to you · 3');
    expect(screen.getByText('Created or changed in the repo · 2')).toBeTruthy();
    expect(screen.getByText('The notes')).toBeTruthy();
    expect(screen.queryByText('not shown: in a folder')).toBeNull();
    expect(screen.getByText('v2')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Changes 2' }));
    expect(screen.queryByText(/Delivered to you/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'All 5' }));

    fireEvent.click(screen.getByRole('button', { name: 'Save folder site/css as a zip' }));
    await screen.findByText('Saved /home/u/Downloads/t1-site-files.zip');
    expect(sent.at(-1)?.body).toEqual({ path: '/api/v1/tasks/t1/files.zip?origin=delivered&dir=site%2Fcss', name: 't1-css-files.zip' });

    fireEvent.click(screen.getByRole('button', { name: /notes\.md/ }));
    expect(await screen.findByRole('region', { name: 'File notes.md' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Copy changes into my repo' }));
    const dialog = await screen.findByRole('dialog', { name: 'Copy 1 file into your checkout?' });
    await within(dialog).findByText('1 file differs from what is in your checkout now and would be replaced.');
    expect(within(dialog).getByText(/replaces yours/).parentElement?.textContent).toBe('src/app.ts · replaces yours');
  });

  it('shows bidi and control characters of file names as escapes in the list, its titles and the viewer', async () => {
    const spoof = file('report\u202egnp.exe');
    const boxed = file('dir\u0007/bell\u0000.txt', { origin: 'changed', status: 'added' });
    const { wrap } = withStore({ [spoof.artifactId!]: 'x' }, { listTaskFiles: () => ({ files: [spoof, boxed] }), listFileVersions: () => ({ versions: [] }) });
    render(wrap(<FilesTab task={task} detail={undefined} />));
    const row = await screen.findByRole('button', { name: /report/ });
    expect(row.textContent).toContain('report\\u202Egnp.exe');
    expect(row.getAttribute('title')).toBe('report\\u202Egnp.exe');
    expect(screen.getByText('▾ dir\\u0007/')).toBeTruthy();
    expect(screen.getByText('bell\\u0000.txt')).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/[\u202e\u0000\u0007]/);
    fireEvent.click(row);
    const region = await screen.findByRole('region', { name: 'File report\\u202Egnp.exe' });
    expect(within(region).getByRole('heading', { level: 2 }).textContent).toBe('report\\u202Egnp.exe');
  });

  it('says so when the connection has no task files', () => {
    const store = new VantrelStore(fake_client({}, ['listTaskFiles']));
    render(<StoreProvider store={store}><FilesTab task={task} detail={undefined} /></StoreProvider>);
    expect(screen.getByText("This connection cannot show a task's files.")).toBeTruthy();
  });
});

describe('FullWindowViewer', () => {
  it.each([
    ['a folder opens its index page', 'site', 'File site/index.html'],
    ['a file gone says so', 'gone.md', null],
  ])('%s', async (_name, path, region) => {
    const files = [file('site/about.html'), file('site/index.html', { mediaType: 'text/html' })];
    const { wrap } = withStore({ 'art:site/index.html': '<p>hi</p>' }, { listTaskFiles: () => ({ files }) });
    const onClose = vi.fn();
    render(wrap(<FullWindowViewer request={{ taskId: 't1', origin: 'delivered', path }} onClose={onClose} />));
    if (region) {
      expect(await screen.findByRole('region', { name: region })).toBeTruthy();
      expect(await screen.findByTitle('Preview of site/index.html')).toBeTruthy();
    } else {
      await screen.findByText('gone.md is not among this task’s files any more.');
    }
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });
});

describe('BrowserCheckReport', () => {
  const artifact = { id: 'b1', name: 'browser-check.json' } as Artifact;
  it('lists findings over the threshold first, five at most, and shows a screenshot in the page', async () => {
    const findings = [
      ...Array.from({ length: 5 }, (_, i) => ({ page: '/a', message: `minor ${i}`, overThreshold: false })),
      { page: null, message: 'console error', overThreshold: true },
    ];
    const report = { findings, pages: [{ path: '/checkout', before: 'shot1', after: null, diff: null }] };
    const { wrap } = withStore({ b1: JSON.stringify(report), shot1: 'png' });
    render(wrap(<BrowserCheckReport artifact={artifact} />));
    const items = (await screen.findAllByRole('listitem')).map((li) => li.textContent);
    expect(items).toEqual(['✗ app console error', '• /a minor 0', '• /a minor 1', '• /a minor 2', '• /a minor 3', '1 more in the checks output']);
    expect(screen.queryByRole('link')).toBeNull();
    expect(screen.getByText('After').tagName).toBe('SPAN');
    fireEvent.click(screen.getByRole('button', { name: 'Before: /checkout' }));
    const dialog = await screen.findByRole('dialog', { name: 'Before: /checkout' });
    await waitFor(() => expect(within(dialog).getByRole('img').getAttribute('src')).toBe('blob:test/1'));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(revoked).toEqual(['blob:test/1']);
  });

  it('says when the report does not read', async () => {
    const { wrap } = withStore({ b1: 'not json' });
    render(wrap(<BrowserCheckReport artifact={artifact} />));
    await screen.findByText('The browser check report could not be read.');
    await act(async () => {});
  });
});
