import { describe, expect, it } from 'vitest';
import { safe_decode } from './safe-decode';

describe('safe_decode', () => {
  it.each([
    ['plain', 'plain'],
    ['caf%C3%A9', 'café'],
    ['a%20b%2Fc', 'a b/c'],
    ['%', '%'],
    ['%%', '%%'],
    ['100%', '100%'],
    ['%zz', '%zz'],
    ['%E0%A4%A', '%E0%A4%A'],
    ['%E0%A4%A4%E0%A4%A', 'त%E0%A4%A'],
    ['caf%C3%A9%', 'café%'],
    ['%C3', '%C3'],
    ['%80', '%80'],
    ['%C0%AF', '%C0%AF'],
    ['%ED%A0%80', '%ED%A0%80'],
    ['%F0%9F%98%80 %F0%9F', '😀 %F0%9F'],
    ['%FF%FE', '%FF%FE'],
  ])('decodes %j as %j', (input, expected) => {
    expect(safe_decode(input)).toBe(expected);
  });
});
