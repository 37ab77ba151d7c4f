import { beforeAll, describe, expect, it } from 'vitest';
import { highlight_lines, load_colouring, split_html_lines } from './highlight';
import { LANGUAGES, language_for_fence, language_for_path } from './languages';

describe('highlight_lines before the colouring is fetched', () => {
  it('draws the code plain and escaped, then coloured once the colouring is there', async () => {
    expect(highlight_lines(['const a = "<b>";'], 'javascript')).toEqual(['const a = "&lt;b&gt;";']);
    await load_colouring();
    expect(highlight_lines(['const a = 1;'], 'javascript')[0]).toContain('hljs-keyword');
  });
});

describe('languages', () => {
  beforeAll(() => load_colouring());
  it.each([
    ['src/main.rs', 'rust'],
    ['a/b/Dockerfile.dev', 'dockerfile'],
    ['DOCKERFILE', 'dockerfile'],
    ['web/App.TSX', 'typescript'],
    ['conf/app.toml', 'ini'],
    ['icon.svg', 'xml'],
    ['lib/x.hpp', 'cpp'],
    ['Makefile', null],
    ['notes.txt', null],
    ['dir.d/README', null],
  ])('path %s', (path, lang) => {
    expect(language_for_path(path)).toBe(lang);
  });

  it.each([
    ['python', 'python'],
    ['  Shell  title', 'bash'],
    ['c++', 'cpp'],
    ['golang', 'go'],
    ['py', 'python'],
    ['jsonc', 'json'],
    ['htm', null],
    ['mermaid', null],
    ['', null],
    [undefined, null],
  ])('fence %s', (info, lang) => {
    expect(language_for_fence(info)).toBe(lang);
  });

  it('colours every registered language', () => {
    for (const lang of LANGUAGES) expect(highlight_lines(['x = 1'], lang)).toHaveLength(1);
    expect(highlight_lines(['let a = 1;'], 'javascript')[0]).toContain('hljs-keyword');
  });
});

describe('highlight_lines', () => {
  beforeAll(() => load_colouring());
  const hostile = ['const s = "</span><script>alert(1)</script>";', 'a && b < c'];
  it.each([
    ['with a language', 'javascript'],
    ['without one', null],
    ['with a language that fails', 'no-such-language'],
  ])('escapes markup %s', (_name, lang) => {
    const out = highlight_lines(hostile, lang);
    expect(out).toHaveLength(2);
    const joined = out.join('\n');
    expect(joined).not.toContain('<script');
    expect(joined).not.toMatch(/<\/span><script/);
    expect(joined).toContain('&amp;&amp;');
    expect(joined).toContain('&lt;');
  });

  it('re-opens spans that cross a line break', () => {
    const out = highlight_lines(['/* one', 'two */ x'], 'javascript');
    expect(out[0]).toMatch(/^<span class="hljs-comment">\/\* one<\/span>$/);
    expect(out[1]).toMatch(/^<span class="hljs-comment">two \*\/<\/span> x$/);
    for (const line of out) {
      expect((line.match(/<span/g) ?? []).length).toBe((line.match(/<\/span>/g) ?? []).length);
    }
  });

  it('keeps nested spans and empty lines balanced', () => {
    expect(split_html_lines('<span class="a">x<span class="b">y\n\nz</span></span>')).toEqual([
      '<span class="a">x<span class="b">y</span></span>',
      '<span class="a"><span class="b"></span></span>',
      '<span class="a"><span class="b">z</span></span>',
    ]);
  });

  it('keeps one line per input line, trailing empty ones too', () => {
    expect(highlight_lines(['a = 1', '', ''], 'python')).toHaveLength(3);
  });
});
