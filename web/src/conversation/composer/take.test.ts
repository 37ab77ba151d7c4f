import { describe, expect, it } from 'vitest';

import { fake_folder, type Tree } from './folder-entries.fixture';
import { copy_folder, left_out_note, read_folder, split_transfer } from './take';

describe('copying a folder', () => {
  it('zips the folder without version control, dependencies or keys, and never opens the keys', async () => {
    const opened: string[] = [];
    const tree: Tree = {
      'README.md': '# app',
      src: { 'main.ts': 'run()', '.env': 'TOKEN=1' },
      '.git': { HEAD: 'ref' },
      node_modules: { left: { 'index.js': '' } },
      keys: { id_rsa: 'PRIVATE' },
    };
    const out = await copy_folder(fake_folder('app', tree, 2, (p) => opened.push(p)));
    expect(out.refusals).toEqual([]);
    expect(out.draft).toMatchObject({ name: 'app.zip', mediaType: 'application/zip', kind: 'folder' });
    expect(opened.sort()).toEqual(['README.md', 'src/main.ts']);
    expect(out.leftOut).toBe(4);
    expect(left_out_note('app', out.leftOut)).toBe('app: left out 4 files (credentials, version control, dependencies).');
    expect(left_out_note('app', 1)).toBe('app: left out 1 file (credentials, version control, dependencies).');
    const names = atob(out.draft!.data);
    expect(names).toContain('app/README.md');
    expect(names).toContain('app/src/main.ts');
    expect(names).not.toContain('id_rsa');
  });

  it('stops at 2,000 files, reading every batch until then', async () => {
    const files: Tree = {};
    for (let i = 0; i < 2_500; i++) files[`f${i}.txt`] = 'x';
    const read = await read_folder(fake_folder('many', files, 100));
    expect(read.files).toHaveLength(2_000);
    expect(read.cut).toBe(true);
    const copy = await copy_folder(fake_folder('many', files, 100));
    expect(copy.refusals).toEqual([{ name: 'many', reason: 'The folder is big; only the first files were copied.' }]);
    expect(copy.draft).not.toBeNull();
  });

  it('does not let credential files count toward the limits', async () => {
    const files: Tree = {};
    for (let i = 0; i < 2_100; i++) files[`k${i}.pem`] = 'secret';
    files['notes.txt'] = 'keep';
    const read = await read_folder(fake_folder('vault', files));
    expect(read.cut).toBe(false);
    expect(read.files.map((f) => f.path)).toEqual(['notes.txt']);
    expect(read.leftOut).toBe(2_100);
  });

  it.each([
    ['only dependencies', { node_modules: { 'a.js': '' } }, 'Nothing in the folder can be attached.'],
    ['a zip over 1 MiB', { 'a.txt': new Uint8Array(600_000), 'b.txt': new Uint8Array(600_000) }, 'Too large to copy: 1.1 MB, and a file may be at most 1.0 MB. Grant it as an extra folder instead.'],
  ])('refuses %s', async (_, tree, reason) => {
    const out = await copy_folder(fake_folder('box', tree as Tree));
    expect(out).toMatchObject({ draft: null, refusals: [{ name: 'box', reason }] });
  });
});

describe('split_transfer', () => {
  const transfer = (over: Partial<Parameters<typeof split_transfer>[0]>, data: Record<string, string> = {}) => ({
    types: Object.keys(data),
    getData: (t: string) => data[t] ?? '',
    ...over,
  });

  it('puts directory entries aside as folders and keeps the files', () => {
    const folder = fake_folder('docs', {});
    const file = new File(['a'], 'a.txt');
    const taken = split_transfer(
      transfer({
        items: [
          { kind: 'file', getAsFile: () => null, webkitGetAsEntry: () => folder },
          { kind: 'file', getAsFile: () => file, webkitGetAsEntry: () => ({ name: 'a.txt', isFile: true, isDirectory: false }) },
          { kind: 'string', getAsFile: () => null },
        ],
      }),
    );
    expect(taken).toEqual({ files: [file], folders: [folder], text: null });
  });

  it('falls back to the file list, then to the URI list, then to plain text', () => {
    const file = new File(['a'], 'a.txt');
    expect(split_transfer(transfer({ files: [file] })).files).toEqual([file]);
    expect(split_transfer(transfer({}, { 'text/uri-list': '#c\nhttps://a.example/', 'text/plain': 'x' })).text).toBe('https://a.example/');
    expect(split_transfer(transfer({}, { 'text/plain': ' word ' })).text).toBe(' word ');
    expect(split_transfer(transfer({}, { 'text/plain': '  ' })).text).toBeNull();
  });
});
