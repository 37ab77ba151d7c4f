import { describe, expect, it } from 'vitest';

import { MAX_TEXT_CHARS, cut_text, image_path, markdown_images, may_open, requested_file, type TaskFileRecord } from './file-rules';

describe('may_open', () => {
  it.each([
    ['report.pdf', true],
    ['notes/readme.md', true],
    ['site/index.html', true],
    ['archive.tar.gz', true],
    ['deploy.sh', false],
    ['tools/DEPLOY.SH', false],
    ['launcher.desktop', false],
    ['App.AppImage', false],
    ['app.appimage', false],
    ['tool.jar', false],
    ['setup.EXE', false],
    ['install.run', false],
    ['firmware.Bin', false],
    ['setup.msi', false],
    ['script.VBS', false],
    ['screen.scr', false],
    ['manual.chm', false],
    ['app.hta', false],
    ['fix.reg', false],
    ['pages.js', true],
    ['shell.sh.txt', true],
    ['bin/tool', true],
  ])('%s: %s', (name, want) => {
    expect(may_open(name)).toBe(want);
  });
});

describe('image_path', () => {
  it.each([
    ['notes/launch.md', 'img/a.png', 'notes/img/a.png'],
    ['notes/launch.md', './img/a.png', 'notes/img/a.png'],
    ['notes/launch.md', '../shots/a.png', 'shots/a.png'],
    ['notes/launch.md', '../../a.png', null],
    ['launch.md', '../a.png', null],
    ['notes/launch.md', 'img/../../../a.png', null],
    ['notes/launch.md', 'img/with%20space.png?x=1', 'notes/img/with space.png'],
    ['notes/launch.md', '/etc/a.png', null],
    ['notes/launch.md', 'https://example.com/a.png', null],
    ['notes/launch.md', 'data:image/png;base64,AA', null],
    ['notes/launch.md', '%E0%A4%A.png', 'notes/%E0%A4%A.png'],
    ['notes/launch.md', 'img/caf%C3%A9%.png', 'notes/img/café%.png'],
    ['notes/launch.md', '%2E%2E/%2E%2E/a%.png', null],
  ])('%s with %s gives %s', (file, href, want) => {
    expect(image_path(file, href)).toBe(want);
  });

  it('finds Markdown and HTML image references once each', () => {
    const text = '![a](img/a.png) ![b](<img/b c.png> "title") <img alt="x" src="img/d.png"> ![a again](img/a.png) [not](img/e.png)';
    expect(markdown_images(text)).toEqual(['img/a.png', 'img/b c.png', 'img/d.png']);
  });
});

const file = (origin: 'delivered' | 'changed', path: string): TaskFileRecord => ({
  path, origin, status: 'added', renamedFrom: null, artifactId: `a-${path}`, mediaType: 'text/plain', size: 1, description: null,
  version: 1, versions: 1, updatedAt: '2026-01-01T00:00:00Z', note: null,
});

describe('requested_file', () => {
  const files = [
    file('delivered', 'site/about/team.html'),
    file('delivered', 'site/README.md'),
    file('delivered', 'site/Index.HTM'),
    file('delivered', 'docs/guide.md'),
    file('delivered', 'docs/README.md'),
    file('delivered', 'pics/a.png'),
    file('changed', 'site/index.html'),
  ];
  it.each([
    ['the file itself', 'delivered', 'docs/guide.md', 'docs/guide.md'],
    ['a folder: index.htm in any case before readme.md, in its own origin only', 'delivered', 'site', 'site/Index.HTM'],
    ['a folder with a trailing slash', 'delivered', 'site/', 'site/Index.HTM'],
    ['the other origin has index.html', 'changed', 'site', 'site/index.html'],
    ['a folder with only a readme', 'delivered', 'docs', 'docs/README.md'],
    ['a folder with no index: its first file', 'delivered', 'pics', 'pics/a.png'],
    ['a name that only starts like the folder', 'delivered', 'sit', null],
    ['a file gone', 'delivered', 'gone.md', null],
  ])('%s', (_name, origin, path, want) => {
    expect(requested_file(files, origin, path)?.path ?? null).toBe(want);
  });
});

describe('cut_text', () => {
  it('keeps a text at the limit and cuts one over it', () => {
    expect(cut_text('a'.repeat(MAX_TEXT_CHARS))).toEqual({ text: 'a'.repeat(MAX_TEXT_CHARS), cut: false });
    const over = cut_text('a'.repeat(MAX_TEXT_CHARS + 1));
    expect([over.text.length, over.cut]).toEqual([MAX_TEXT_CHARS, true]);
  });
});
