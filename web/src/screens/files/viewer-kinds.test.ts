import { describe, expect, it } from 'vitest';

import { viewer_kind } from './viewer-kinds';

describe('viewer_kind', () => {
  it.each([
    ['docs/Guide.MD', null, 'markdown'],
    ['notes.mdx', 'text/plain', 'markdown'],
    ['site/index.htm', null, 'html'],
    ['logo.svg', 'application/octet-stream', 'svg'],
    ['shot.JPEG', null, 'image'],
    ['report.pdf', null, 'pdf'],
    ['data.tsv', null, 'csv'],
    ['data.json', null, 'json'],
    ['events.jsonl', null, 'code'],
    ['flow.mmd', null, 'mermaid'],
    ['fix.patch', null, 'diff'],
    ['run.log', null, 'text'],
    ['src/main.rs', null, 'code'],
    ['app.dockerfile', null, 'code'],
    ['bundle.tar.gz', 'text/plain', 'binary'],
    ['Dockerfile', null, 'code'],
    ['Makefile', null, 'code'],
    ['README', null, 'markdown'],
    ['LICENSE', null, 'text'],
    ['readme.txt', null, 'text'],
    ['picture', 'image/svg+xml', 'svg'],
    ['picture', 'image/png', 'image'],
    ['scan', 'application/pdf', 'pdf'],
    ['notes', 'text/x-rst; charset=utf-8', 'text'],
    ['blob', 'application/octet-stream', 'binary'],
    ['.bashrc', null, 'binary'],
    ['archive.unknown', undefined, 'binary'],
  ] as const)('%s (%s) is %s', (path, media, want) => {
    expect(viewer_kind(path, media)).toBe(want);
  });
});
