import { describe, expect, it, vi } from 'vitest';

import {
  admit_drafts,
  classify_file,
  clipboard_images,
  type ClipboardReader,
  format_size,
  make_draft,
  pasted_image_name,
  read_file_draft,
  secret_reason,
  type AttachmentDraft,
} from './files';

const draft = (name: string, size: number): AttachmentDraft => ({ id: name, name, size, mediaType: 'text/plain', kind: 'text', data: '' });

describe('secret_reason', () => {
  it.each([
    ['/home/a/.claude-login', 'it holds credentials'],
    ['/home/a/.claude-login-notes.txt', 'it holds credentials'],
    ['/proc/123/environ', 'it holds credentials'],
    ['/proc/self/environ', 'it holds credentials'],
    ['/home/a/.ssh/id_work', 'it holds credentials'],
    ['C:\\Users\\a\\.aws\\credentials', 'it holds credentials'],
    ['~/.netrc', 'it holds credentials'],
    ['/run/secrets/db', 'it holds credentials'],
    ['/home/a/.kube/config', 'it holds credentials'],
    ['/home/a/.gnupg/pubring.kbx', '.gnupg holds credentials'],
    ['/home/a/.config/gh/config.yml', '.config/gh holds credentials'],
    ['C:\\Users\\a\\AppData\\Roaming\\Microsoft\\Credentials\\x', 'appdata/roaming/microsoft/credentials holds credentials'],
    ['/Users/a/Library/Application Support/Google/Chrome/Default/x', 'library/application support/google/chrome holds credentials'],
    ['proj/.env', 'it holds environment secrets'],
    ['proj/.env.local', 'it holds environment secrets'],
    ['proj/.npmrc', 'it holds credentials'],
    ['proj/credentials.json', 'it holds credentials'],
    ['profile/Login Data', 'it is a browser password or cookie store'],
    ['profile/Login Data For Account', 'it is a browser password or cookie store'],
    ['profile/cookies.sqlite', 'it is a browser password or cookie store'],
    ['keys/id_ed25519.pub', 'it is a key file'],
    ['certs/server.PEM', 'it is a key file'],
    ['vault.kdbx', 'it is a key file'],
  ])('%s: %s', (path, reason) => {
    expect(secret_reason(path)).toBe(reason);
  });

  it.each(['proj/.env.example', 'proj/.env.sample', 'notes/ssh-setup.md', 'src/.gnupgish/x', 'my.netrc.md', 'a/environ', 'docs/key-ideas.txt'])(
    '%s is not a credential',
    (path) => {
      expect(secret_reason(path)).toBeNull();
    },
  );
});

describe('classify_file', () => {
  const text = (n: number, control: number) => {
    const b = new Uint8Array(n).fill(0x61);
    for (let i = 0; i < control; i++) b[i] = 1;
    return b;
  };
  it.each([
    ['photo.PNG', new Uint8Array(), { ok: true, mediaType: 'image/png', kind: 'image' }],
    ['scan.tiff', new Uint8Array(), { ok: true, mediaType: 'image/tiff', kind: 'document' }],
    ['notes.md', new Uint8Array(), { ok: true, mediaType: 'text/markdown', kind: 'text' }],
    ['Makefile', new Uint8Array(), { ok: true, mediaType: 'text/plain', kind: 'text' }],
    ['.bashrc', text(100, 0), { ok: true, mediaType: 'text/plain', kind: 'text' }],
    // 4 control bytes in 100 is under 5%; 5 is not
    ['log.txt', text(100, 4), { ok: true, mediaType: 'text/plain', kind: 'text' }],
    ['log.txt', text(100, 5), { ok: false, reason: 'Not attached: Vantrel cannot read this kind of file.' }],
    ['blob.dat', new Uint8Array([0x61, 0, 0x62]), { ok: false, reason: 'Not attached: Vantrel cannot read this kind of file.' }],
    ['setup.EXE', new Uint8Array(), { ok: false, reason: 'Not attached: .exe files are programs or installers.' }],
    // Types the desktop runs, whatever their bytes look like.
    ['help.hta', new TextEncoder().encode('<html>'), { ok: false, reason: 'Not attached: .hta files are programs or installers.' }],
    ['fix.reg', new TextEncoder().encode('REGEDIT4'), { ok: false, reason: 'Not attached: .reg files are programs or installers.' }],
    // A script the desktop would run when opened is still text for the agent to read.
    ['build.sh', new TextEncoder().encode('#!/bin/sh\nmake\n'), { ok: true, mediaType: 'text/plain', kind: 'text' }],
    ['song.mp3', new Uint8Array(), { ok: false, reason: 'Not attached: audio and video files cannot be read yet.' }],
    ['pic.heic', new Uint8Array(), { ok: false, reason: 'Not attached: .heic images are not supported; save it as PNG or JPEG.' }],
    ['.env', new Uint8Array(), { ok: false, reason: 'Not attached: it holds environment secrets. Vantrel never attaches credentials.' }],
    ['.env.example', new Uint8Array(), { ok: true, mediaType: 'text/plain', kind: 'text' }],
  ])('%s', (name, head, want) => {
    expect(classify_file(name, head)).toEqual(want);
  });

  it('looks only at the first 8,192 bytes', () => {
    const b = new Uint8Array(20_000).fill(0x61);
    b[9_000] = 0;
    expect(classify_file('data.log', b).ok).toBe(true);
  });
});

describe('admit_drafts', () => {
  it('notes the fifth file and keeps the four', () => {
    const r = admit_drafts([], ['a', 'b', 'c', 'd', 'e'].map((n) => draft(n, 10)));
    expect(r.drafts.map((d) => d.name)).toEqual(['a', 'b', 'c', 'd']);
    expect(r.note).toBe('e: A message takes at most 4 files; remove one first.');
  });

  const MB = 1_048_576;
  it.each([
    ['one byte over a file', [], [draft('big', MB + 1)], 'big: Too large: 1.0 MB, and a file may be at most 1.0 MB.'],
    ['exactly 1 MiB fits', [], [draft('d', MB)], null],
    ['exactly 4 MiB in total fits', [draft('a', MB), draft('b', MB), draft('c', MB)], [draft('d', MB)], null],
    ['one byte past 4 MiB', [draft('a', 4 * MB - 10)], [draft('b', 11)], 'b: Too much in one message: files may total 4.0 MB.'],
  ])('%s', (_, current, incoming, note) => {
    expect(admit_drafts(current, incoming).note).toBe(note);
  });

  it('lists the caller’s refusals first and keeps what fits', () => {
    const r = admit_drafts([draft('a', MB), draft('b', MB)], [draft('big', MB + 1), draft('c', 10), draft('d', 10), draft('e', 10)], [
      { name: 'x.exe', reason: 'no.' },
    ]);
    expect(r.added.map((d) => d.name)).toEqual(['c', 'd']);
    expect(r.note).toBe(
      'x.exe: no. big: Too large: 1.0 MB, and a file may be at most 1.0 MB. e: A message takes at most 4 files; remove one first.',
    );
  });

  it('clears the note when nothing is refused', () => {
    expect(admit_drafts([], [draft('a', 1)]).note).toBeNull();
  });
});

describe('format_size', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '2 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [1_048_577, '1.0 MB'],
    [4_194_304, '4.0 MB'],
    [1_610_613, '1.5 MB'],
  ])('%d bytes read %s', (n, text) => {
    expect(format_size(n)).toBe(text);
  });
});

describe('reading a file', () => {
  const at = new Date(Date.UTC(2026, 0, 2, 3, 4, 5));
  it.each([
    ['image/png', 'pasted-image-20260102-030405.png'],
    ['image/jpeg', 'pasted-image-20260102-030405.jpg'],
    ['image/webp', 'pasted-image-20260102-030405.webp'],
    ['', 'pasted-image-20260102-030405.png'],
  ])('a pasted %s image is named from the clock', (type, name) => {
    expect(pasted_image_name(type, at)).toBe(name);
  });

  it('renames "image.PNG" and cuts long names to 100 characters', async () => {
    const pasted = await read_file_draft(new File([new Uint8Array([1, 2])], 'image.PNG', { type: 'image/png' }), at);
    expect(pasted).toMatchObject({ draft: { name: 'pasted-image-20260102-030405.png', kind: 'image', size: 2, data: 'AQI=' } });
    const long = await read_file_draft(new File(['hi'], `${'n'.repeat(120)}.txt`), at);
    expect('draft' in long && long.draft.name).toHaveLength(100);
  });

  it('refuses a 1,048,577-byte text file and an unreadable one', async () => {
    const big = await read_file_draft(new File([new Uint8Array(1_048_577).fill(0x61)], 'big.txt'), at);
    expect(big).toEqual({ refusal: { name: 'big.txt', reason: 'Too large: 1.0 MB, and a file may be at most 1.0 MB.' } });
    const broken = {
      name: 'gone.txt',
      size: 3,
      type: 'text/plain',
      slice: () => ({ arrayBuffer: () => Promise.reject(new Error('gone')) }),
      arrayBuffer: () => Promise.reject(new Error('gone')),
    };
    expect(await read_file_draft(broken, at)).toEqual({ refusal: { name: 'gone.txt', reason: 'Could not read this file.' } });
  });

  it('gives ids from the clock and a page counter', () => {
    const a = make_draft('a', 'text/plain', 'text', new Uint8Array(), 36);
    const b = make_draft('b', 'text/plain', 'text', new Uint8Array(), 36);
    expect(a.id).toMatch(/^att-10-\d+$/);
    expect(Number(b.id.split('-')[2])).toBe(Number(a.id.split('-')[2]) + 1);
  });
});

describe('images a paste left out', () => {
  const png = { types: ['text/html', 'image/png'], getType: async (t: string) => new Blob([new Uint8Array([1, 2, 3])], { type: t }) };
  const html = { types: ['text/html'], getType: async () => new Blob(['<b>x</b>']) };
  const reader = (items: unknown[] | Error) => {
    const read = vi.fn(async () => {
      if (items instanceof Error) throw items;
      return items as Awaited<ReturnType<ClipboardReader['read']>>;
    });
    return { read };
  };
  const file = new File(['hi'], 'notes.md');
  it.each([
    ['an empty paste of an image-only clipboard (WebKitGTK)', { files: [], types: [] }, [png], true, ['image/png']],
    ['an empty paste of a clipboard with no image', { files: [], types: [] }, [html], true, []],
    ['an empty paste whose clipboard read is refused', { files: [], types: [] }, new Error('NotAllowedError'), true, []],
    ['a paste that carries its files', { files: [file], types: ['Files'] }, [png], false, []],
    ['a paste of text', { files: [], types: ['text/plain'] }, [png], false, []],
    ['a paste that says nothing of its types', { files: [] }, [png], false, []],
  ])('%s', async (_name, data, items, reads, types) => {
    const clipboard = reader(items);
    const images = await clipboard_images(data, clipboard, new Date(Date.UTC(2026, 0, 2, 3, 4, 5)));
    expect(clipboard.read).toHaveBeenCalledTimes(reads ? 1 : 0);
    expect(images.map((f) => f.type)).toEqual(types);
    expect(images.map((f) => [f.name, f.size])).toEqual(types.map(() => ['pasted-image-20260102-030405.png', 3]));
  });
});
