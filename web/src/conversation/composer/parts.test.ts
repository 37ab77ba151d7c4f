/// <reference types="node" />
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32 as zlib_crc32 } from 'node:zlib';
import { describe, expect, it } from 'vitest';

import { first_uri, read_dropped_text } from './links';
import { normalize_local_path } from './local-path';
import { add_history, held_note, history_step, prompt_with, read_history } from './prompt-text';
import { crc32, zip_folder } from './zip';

describe('reading dropped text', () => {
  it.each([
    ['https://example.com/a?b=1', { kind: 'link', url: 'https://example.com/a?b=1' }],
    ['  http://Example.com  ', { kind: 'link', url: 'http://example.com/' }],
    ['https://me:pw@example.com/', { kind: 'refused', name: 'https://me:pw@example.com/', reason: 'Not attached: the address holds a user name or password.' }],
    ['https://me@example.com/', { kind: 'refused', name: 'https://me@example.com/', reason: 'Not attached: the address holds a user name or password.' }],
    ['mailto:a@b.c', { kind: 'refused', name: 'mailto:a@b.c', reason: 'Not attached: only http and https links can be fetched.' }],
    ['JavaScript:alert(1)', { kind: 'refused', name: 'JavaScript:alert(1)', reason: 'Not attached: only http and https links can be fetched.' }],
    ['ftp://example.com/f', { kind: 'refused', name: 'ftp://example.com/f', reason: 'Not attached: only http and https links can be fetched.' }],
    ['file:///home/a/x', { kind: 'text', text: 'file:///home/a/x' }],
    ['hello', { kind: 'text', text: 'hello' }],
    ['TODO: fix it', { kind: 'text', text: 'TODO: fix it' }],
    ['see https://example.com', { kind: 'text', text: 'see https://example.com' }],
  ])('%s', (raw, want) => {
    expect(read_dropped_text(raw)).toEqual(want);
  });

  it('takes the first address of a URI list', () => {
    expect(first_uri('# comment\n\n https://a.example/ \nhttps://b.example/')).toBe('https://a.example/');
    expect(first_uri('# only a comment')).toBeNull();
  });
});

describe('normalize_local_path', () => {
  it.each([
    ['  /home/a/code/  ', '/home/a/code'],
    ['"/home/a/my code"', '/home/a/my code'],
    ["'/srv'", '/srv'],
    ['/home/a/my\\ code', '/home/a/my code'],
    ['/', '/'],
    ['///', null],
    ['//server/share', null],
    ['relative/path', null],
    ['', null],
    ['/a\nb', null],
    ['/a\0b', null],
    ['"/unclosed', null],
    ['file:///home/a/My%20Code/', '/home/a/My Code'],
    ['file:///home/a/100%25%', '/home/a/100%%'],
    ['file:///home/a/caf%C3%A9%E0%A4%A', '/home/a/café%E0%A4%A'],
    ['file://localhost/etc', '/etc'],
    ['file:///c:/Users/a', 'C:\\Users\\a'],
    ['file://nas/share/dir', '\\\\nas\\share\\dir'],
    ['c:/Users/a/', 'C:\\Users\\a'],
    ['d:\\', 'D:\\'],
    ['C:', 'C:\\'],
    ['\\\\server\\share\\dir\\', '\\\\server\\share\\dir'],
    ['\\\\?\\C:\\long\\path', 'C:\\long\\path'],
    ['\\\\?\\UNC\\server\\share\\x', '\\\\server\\share\\x'],
  ])('%j gives %j', (raw, want) => {
    expect(normalize_local_path(raw)).toBe(want);
  });
});

describe('prompt paragraphs', () => {
  it.each([
    ['nothing shared', [], [], 'fix it'],
    [
      'one link',
      ['https://a.example/'],
      [],
      'fix it\n\nThe user shared a link; fetch it with your web tools (each site asks for approval first):\n- https://a.example/\n',
    ],
    [
      'links and a folder',
      ['https://a.example/', 'https://b.example/'],
      ['/home/a/data'],
      'fix it\n\nThe user shared links; fetch them with your web tools (each site asks for approval first):\n- https://a.example/\n- https://b.example/' +
        '\n\nThe user shared a folder on their computer. Ask for it with request_folder (the user approves each; read-only unless you must change files):\n- /home/a/data\n',
    ],
    [
      'two folders',
      [],
      ['/a', '/b'],
      'fix it\n\nThe user shared folders on their computer. Ask for them with request_folder (the user approves each; read-only unless you must change files):\n- /a\n- /b\n',
    ],
  ])('%s', (_, links, grants, want) => {
    expect(prompt_with('  fix it \n', links, grants)).toBe(want);
  });

  it('holds the first 80 characters in the note', () => {
    expect(held_note('x'.repeat(100))).toBe(`Will send when Vantrel is ready: “${'x'.repeat(80)}”`);
  });
});

describe('history', () => {
  it('keeps 50 inputs, newest first, without repeats', () => {
    let list: string[] = [];
    for (let i = 0; i < 60; i++) list = add_history(list, `p${i}`);
    list = add_history(list, 'p30');
    expect(list).toHaveLength(50);
    expect(list.slice(0, 3)).toEqual(['p30', 'p59', 'p58']);
    expect(list.filter((x) => x === 'p30')).toHaveLength(1);
  });

  it('steps back and forth, ending in an empty box', () => {
    const list = ['new', 'old'];
    expect(history_step(list, -1, 'up')).toEqual({ at: 0, text: 'new' });
    expect(history_step(list, 0, 'up')).toEqual({ at: 1, text: 'old' });
    expect(history_step(list, 1, 'up')).toBeNull();
    expect(history_step(list, 1, 'down')).toEqual({ at: 0, text: 'new' });
    expect(history_step(list, 0, 'down')).toEqual({ at: -1, text: '' });
    expect(history_step(list, -1, 'down')).toBeNull();
  });

  it('reads a broken or unreadable storage as empty', () => {
    const store = (value: string | null) => ({ getItem: () => value, setItem: () => {} });
    expect(read_history(store('{bad'))).toEqual([]);
    expect(read_history(store('{"a":1}'))).toEqual([]);
    expect(read_history(store('["a",2,"b"]'))).toEqual(['a', 'b']);
    expect(read_history({ getItem: () => { throw new Error('denied'); }, setItem: () => {} })).toEqual([]);
  });
});

describe('zip_folder', () => {
  it('computes the standard CRC-32', () => {
    expect(crc32(new TextEncoder().encode('123456789'))).toBe(0xcbf43926);
    expect(crc32(new Uint8Array())).toBe(0);
  });

  it('writes a stored archive any zip tool reads', () => {
    const enc = new TextEncoder();
    const binary = new Uint8Array(300).map((_, i) => (i * 7) & 0xff);
    const files = [
      { path: 'README.md', data: enc.encode('# hello\n') },
      { path: 'src/deep/niño.txt', data: enc.encode('año\n') },
      { path: 'empty.txt', data: new Uint8Array() },
      { path: 'img/blob.bin', data: binary },
    ];
    const zip = zip_folder('proj', files);
    const dir = mkdtempSync(join(tmpdir(), 'zip-'));
    try {
      const file = join(dir, 'proj.zip');
      writeFileSync(file, zip);
      expect(execFileSync('unzip', ['-t', file], { encoding: 'utf8' })).toMatch(/No errors detected/);
      // unzip prints names from a DOS-made archive through a code page, so rows are matched by
      // size and CRC; Python's reader, which honours the UTF-8 flag, checks the exact names.
      const listing = execFileSync('unzip', ['-v', file], { encoding: 'utf8' });
      for (const f of files) {
        const crc = zlib_crc32(f.data).toString(16).padStart(8, '0');
        const row = listing.split('\n').find((l) => l.includes(` ${crc} `) && l.trim().startsWith(`${f.data.length} `));
        expect(row, f.path).toMatch(/ Stored /);
        if (/^[\x20-\x7e]*$/.test(f.path)) expect(row!.trimEnd().endsWith(`proj/${f.path}`)).toBe(true);
      }
      const names = execFileSync('python3', ['-c', 'import sys,zipfile;print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', file], {
        encoding: 'utf8',
      });
      expect(names.trim().split('\n')).toEqual(files.map((f) => `proj/${f.path}`));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
