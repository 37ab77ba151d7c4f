import { describe, expect, it } from 'vitest';
import { visible_text } from './visible-text';

describe('visible_text', () => {
  it.each([
    ['report.png', 'report.png'],
    ['report\u202egnp.exe', 'report\\u202Egnp.exe'],
    ['a\u2066b\u2069c\u200fd\u061c', 'a\\u2066b\\u2069c\\u200Fd\\u061C'],
    ['tab\there\nline\u0000', 'tab\\u0009here\\u000Aline\\u0000'],
    ['del\u007f c1\u0085', 'del\\u007F c1\\u0085'],
    ['zero\u200bwidth\ufeffbom\u00adsoft', 'zero\\u200Bwidth\\uFEFFbom\\u00ADsoft'],
    ['line\u2028para\u2029', 'line\\u2028para\\u2029'],
    ['tag\u{e0041}', 'tag\\u{E0041}'],
    ['👩\u200d💻 नमस्\u200dते', '👩\u200d💻 नमस्\u200dते'],
    ['café 日本 😀', 'café 日本 😀'],
  ])('shows %j as %j', (text, shown) => {
    expect(visible_text(text)).toBe(shown);
  });
});
