import { describe, expect, it } from 'vitest';
import { encode_path, safe_relative_path } from './safe-path';

describe('safe_relative_path', () => {
  it.each([
    ['a/../b', null],
    ['./a//b', 'a/b'],
    ['a\\b', 'a/b'],
    ['', null],
    ['./.', null],
    ['src/main.ts', 'src/main.ts'],
    ['a\u0000b/c\u0085d', 'ab/cd'],
    ['%2e%2e/x', null],
    ['a/%2E', null],
    ['a%2Fb', null],
    ['a%5cb', null],
    ['a%00b', null],
    ['.. /x', null],
    ['a/...', null],
    ['a/. .', null],
    ['C:/x', null],
    ['c:x', null],
    ['x/C:', 'x/C:'],
    ['evil\u202egnp.exe', null],
    ['a%E2%80%AEb', null],
    ['a%2Fb%', null],
    ['a%E2%80%AEb%E0%A4%A', null],
    ['%2e%2e%2f%', null],
    ['my%20file.ts', 'my%20file.ts'],
    ['100%', '100%'],
    ['.hidden/..x', '.hidden/..x'],
    ['x'.repeat(241), null],
    ['x'.repeat(240), 'x'.repeat(240)],
  ])('%j gives %j', (text, want) => {
    expect(safe_relative_path(text)).toBe(want);
  });

  it('encodes each segment of a request path', () => {
    expect(encode_path('dir one/a#b?.ts')).toBe('dir%20one/a%23b%3F.ts');
  });
});
