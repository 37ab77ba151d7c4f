import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CodeBlock } from './code-block';
import { DIFF_LAYOUT_KEY, DiffView, read_diff_layout } from './diff-view';
import { HtmlFrame, html_frame_document, html_frame_policy, set_preview_server } from './html-frame';
import { image_source, link_target, MarkdownView } from './markdown-view';
import DOMPurify from 'dompurify';
import { clean_svg, inert_source } from './diagram-view';

const md = (text: string, loadImage?: (p: string) => string) => render(<MarkdownView text={text} loadImage={loadImage} />).container;

describe('Markdown safety', () => {
  it.each([
    ['[x](JaVaScRiPt:alert(1))', 'JaVaScRiPt:alert(1)'],
    ['[x]( javascript:alert(1))', 'javascript:alert(1)'],
    ['[x](data:text/html,<b>hi</b>)', 'data:text/html,<b>hi</b>'],
    ['[x](file:///etc/passwd)', 'file:///etc/passwd'],
  ])('draws %s as text', (text, href) => {
    const box = md(text);
    expect(box.querySelector('a')).toBeNull();
    expect(box.querySelector('span[title]')?.getAttribute('title')).toBe(`Link not opened: ${href}`);
  });

  it('opens web links in a new tab without referrer or opener', () => {
    const a = md('[site](https://example.com/a) and [top](#top)').querySelectorAll('a');
    expect(a[0]).toHaveAttribute('href', 'https://example.com/a');
    expect(a[0]).toHaveAttribute('target', '_blank');
    expect(a[0]?.getAttribute('rel')).toContain('noopener');
    expect(a[0]?.getAttribute('rel')).toContain('noreferrer');
    expect(a[1]).not.toHaveAttribute('target');
  });

  it.each([
    ['#%', '%'],
    ['#%E0%A4%A', '%E0%A4%A'],
    ['#caf%C3%A9%', 'café%'],
    ['#%ED%A0%80', '%ED%A0%80'],
    ['#sec%20two', 'sec two'],
  ])('reads the anchor %s as %j, a malformed escape as text', (href, id) => {
    expect(link_target(href, true)).toEqual({ kind: 'anchor', id });
    const box = md(`[notes](${href}) after`);
    expect(box.querySelector('a')).toHaveAttribute('href', href);
    expect(box.textContent).toContain('notes after');
  });

  it('keeps mail links as text inside the shell, whose opener takes only web addresses', () => {
    expect(link_target('mailto:a@b.c', false)).toEqual({ kind: 'open', href: 'mailto:a@b.c' });
    expect(link_target('mailto:a@b.c', true)).toEqual({ kind: 'refused', href: 'mailto:a@b.c' });
  });

  it('shows raw HTML as text, never as markup', () => {
    const box = md('<script>window.pwned = 1</script>\n\nInline <img src=x onerror="window.pwned=1"> here');
    expect(box.querySelector('script')).toBeNull();
    expect(box.querySelector('img')).toBeNull();
    expect(box.textContent).toContain('<script>window.pwned = 1</script>');
    expect(box.textContent).toContain('<img src=x onerror="window.pwned=1">');
  });

  const PNG = 'data:image/png;base64,iVBORw0KGgo=';
  it.each([
    [PNG, PNG],
    ['data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=', null],
    ['data:image/png,raw', null],
    ['//evil.example/x.png', null],
    ['https://example.com/x.png', null],
    ['./shots/a.png', 'loaded:shots/a.png'],
    ['shots/a.png', 'loaded:shots/a.png'],
  ])('image %s', (href, src) => {
    expect(image_source(href, (p) => `loaded:${p}`)).toBe(src);
  });

  it('marks an image that is not loaded', () => {
    const el = md('![chart](https://example.com/c.png)').querySelector('.md__image-missing');
    expect(el).toHaveTextContent('[image: chart]');
    expect(el).toHaveAttribute('title', 'Image not loaded: https://example.com/c.png');
    expect(image_source('x.png', undefined)).toBeNull();
  });

  it('draws task items, list starts and alignment', () => {
    const box = md('3. three\n4. four\n\n- [x] done\n- [ ] open\n\n| a | b |\n|:-:|--:|\n| 1 | 2 |\n\n####### seven');
    expect(box.querySelector('ol')).toHaveAttribute('start', '3');
    const tasks = box.querySelectorAll('li.md__task input');
    expect(tasks).toHaveLength(2);
    expect(tasks[0]).toBeChecked();
    expect(tasks[0]).toBeDisabled();
    expect(box.querySelector('th')).toHaveStyle({ textAlign: 'center' });
    expect(box.querySelector('.md__table table')).not.toBeNull();
    expect(box.querySelector('h6, h1')).toBeNull();
  });

  it('shows a text too long to parse as one preformatted block', () => {
    const box = md('# no\n' + 'y'.repeat(262_145));
    expect(box.querySelector('h1')).toBeNull();
    expect(box.querySelectorAll('pre')).toHaveLength(1);
  });
});

/** A reply long enough for several runs of blocks, with every kind of block and a link defined at its start or end. */
function long_reply(sections: number, { eol = '\n', definition = 'start' }: { eol?: string; definition?: 'start' | 'end' } = {}): string {
  const out: string[] = [];
  if (definition === 'start') out.push('[ref]: https://example.com/ref', '');
  for (let i = 0; i < sections; i += 1) {
    out.push(`## Section ${i}`, '', `Text with **bold**, _emphasis_, \`code\` and a [reference][ref] ${i}.`, '');
    if (i % 2 === 0) out.push('- one', '- two with *more*', '');
    if (i % 3 === 0) out.push('```ts', `const n${i} = ${i};`, '```', '');
    if (i % 4 === 0) out.push('| a | b |', '|---|--:|', `| ${i} | x |`, '');
    if (i % 5 === 0) out.push('> quoted', '', '---', '');
  }
  if (definition === 'end') out.push('[ref]: https://example.com/ref', '');
  return out.join(eol);
}

describe('Markdown streamed in steps', () => {
  const view = (text: string, streaming: boolean) => <MarkdownView text={text} streaming={streaming} chat />;
  const fresh = (text: string, streaming: boolean) => {
    const { container, unmount } = render(view(text, streaming));
    const html = container.innerHTML;
    unmount();
    return html;
  };

  // A definition still arriving at the end is read differently by a fresh lex, so that case compares the end alone.
  it.each([
    ['small steps', long_reply(24), 173, true],
    ['large steps', long_reply(24), 1_500, true],
    ['CRLF line ends', long_reply(24, { eol: '\r\n' }), 211, true],
    ['a link defined at its end', long_reply(24, { definition: 'end' }), 307, false],
    ['a diagram at its end', `${long_reply(6)}\n\`\`\`mermaid\ngraph TD; A-->B\n\`\`\`\n`, 101, true],
    ['a short reply', 'Just **one** line and a list:\n\n- a\n- b\n', 5, true],
  ])('draws %s as the same markup as the text drawn at once', (_name, text, step, everyStep) => {
    const { container, rerender } = render(view('', true));
    for (let n = step; n < text.length; n += step) {
      rerender(view(text.slice(0, n), true));
      if (everyStep) expect(container.innerHTML, `after ${n} characters`).toBe(fresh(text.slice(0, n), true));
    }
    rerender(view(text, false));
    expect(container.innerHTML).toBe(fresh(text, false));
    expect(container.querySelectorAll('.md__run').length).toBeGreaterThan(text.length > 1_000 ? 1 : 0);
  });
});

describe('a finished run of blocks skipped off screen', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('keeps its measured size, and is measured again when its blocks change', () => {
    const observed = new Set<Element>();
    let report: (el: Element, width: number, height: number) => void = () => {};
    vi.stubGlobal('ResizeObserver', class {
      constructor(callback: (entries: { target: Element; contentRect: { width: number; height: number } }[]) => void) {
        report = (target, width, height) => callback([{ target, contentRect: { width, height } }]);
      }
      observe(el: Element) { observed.add(el); }
      unobserve(el: Element) { observed.delete(el); }
      disconnect() {}
    });
    const text = long_reply(40);
    const { container, rerender } = render(<MarkdownView text={text} />);
    const [first, second] = container.querySelectorAll<HTMLElement>('.md__run');
    expect(observed.has(first!) && observed.has(second!)).toBe(true);
    report(first!, 600, 900);
    report(second!, 600, 800);
    expect(first!.style.containIntrinsicSize).toBe('auto 600px auto 900px');
    expect(first!.style.contentVisibility).toBe('auto');
    expect(observed.has(first!)).toBe(false);

    // text added at the end leaves the first runs as they were
    rerender(<MarkdownView text={`${text}\nOne more paragraph.\n`} />);
    expect(first!.style.contentVisibility).toBe('auto');
    expect(observed.has(first!)).toBe(false);

    // a change inside the first run (the whole text lexed again): laid out again at its new size
    rerender(<MarkdownView text={`${text.replace('## Section 1\n', '## Section 1 with a heading long enough to wrap\n')}\nOne more paragraph.\n`} />);
    expect(first!.textContent).toContain('long enough to wrap');
    expect(first!.style.contentVisibility).toBe('');
    expect(observed.has(first!)).toBe(true);
    report(first!, 600, 940);
    expect(first!.style.containIntrinsicSize).toBe('auto 600px auto 940px');
  });
});

describe('Markdown before its library arrives', () => {
  afterEach(() => {
    vi.doUnmock('marked');
    vi.resetModules();
  });

  it('draws the text plain with its lines, then formatted once the library is there', async () => {
    const real = await vi.importActual<typeof import('marked')>('marked');
    let arrive: (() => void) | null = null;
    vi.resetModules();
    vi.doMock('marked', () => new Promise<typeof import('marked')>((resolve) => (arrive = () => resolve(real))));
    const { MarkdownView: FreshView } = await import('./markdown-view');
    const { container } = render(<FreshView text={'# Plan\n\n1. **first**'} />);
    expect(container.querySelector('[data-vantrel-plain] .md__plain')?.textContent).toBe('# Plan\n\n1. **first**');
    await vi.waitFor(() => expect(arrive).not.toBeNull());
    await act(async () => arrive!());
    await vi.waitFor(() => expect(container.querySelector('h1')?.textContent).toBe('Plan'));
    expect(container.querySelector('ol strong')?.textContent).toBe('first');
    expect(container.querySelector('[data-vantrel-plain]')).toBeNull();
  });
});

describe('CodeBlock', () => {
  afterEach(() => vi.useRealTimers());

  it('copies its text and says so for a moment', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<CodeBlock token={{ type: 'code', raw: '', text: 'ls -la', lang: 'sh' }} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    });
    expect(writeText).toHaveBeenCalledWith('ls -la');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1_500));
    expect(screen.getByRole('button', { name: 'Copy' })).toBeInTheDocument();
  });

  it('ignores a refused clipboard', async () => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('no')) }, configurable: true });
    render(<CodeBlock token={{ type: 'code', raw: '', text: 'x', lang: '' }} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    });
    expect(screen.getByRole('button', { name: 'Copy' })).toBeInTheDocument();
  });

  it('colours short code and leaves very long code plain', () => {
    const { container, rerender } = render(<CodeBlock token={{ type: 'code', raw: '', text: 'const a = 1;', lang: 'ts' }} />);
    expect(container.querySelector('.hljs-keyword')).not.toBeNull();
    rerender(<CodeBlock token={{ type: 'code', raw: '', text: `const a = 1;${' '.repeat(65_536)}`, lang: 'ts' }} />);
    expect(container.querySelector('.hljs-keyword')).toBeNull();
  });

  it('shows a diagram still streaming as code', () => {
    const { container } = render(<CodeBlock token={{ type: 'code', raw: '', text: 'graph TD; A-->B', lang: 'mermaid' }} live />);
    expect(container.querySelector('pre')).toHaveTextContent('graph TD; A-->B');
  });
});

function file_diff(path: string, changed: number): string {
  const lines = Array.from({ length: changed }, (_, i) => `+line ${i}`);
  return [`diff --git a/${path} b/${path}`, `--- a/${path}`, `+++ b/${path}`, `@@ -0,0 +1,${changed} @@`, ...lines].join('\n');
}

describe('DiffView', () => {
  afterEach(() => localStorage.clear());

  // plain text files: the case is about folding, and drawing 1,201 rows is slow enough in the DOM emulation
  it('folds a file over 600 changed lines', { timeout: 30_000 }, () => {
    render(<DiffView text={`${file_diff('small.txt', 600)}\n${file_diff('big.txt', 601)}`} />);
    const small = screen.getByRole('region', { name: 'Changes in small.txt' });
    const big = screen.getByRole('region', { name: 'Changes in big.txt' });
    expect(within(small).getByRole('button', { expanded: true })).toBeInTheDocument();
    expect(within(big).getByRole('button', { expanded: false })).toBeInTheDocument();
    expect(big.querySelector('table')).toBeNull();
    fireEvent.click(within(big).getByRole('button', { expanded: false }));
    expect(big.querySelectorAll('tr.diff__row--add')).toHaveLength(601);
    expect(screen.getByText('2 files changed')).toBeInTheDocument();
  });

  it('keeps the layout choice, and reads unreadable storage as unified', () => {
    render(<DiffView text={file_diff('a.py', 2)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Side by side' }));
    expect(localStorage.getItem(DIFF_LAYOUT_KEY)).toBe('split');
    expect(read_diff_layout()).toBe('split');
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(read_diff_layout()).toBe('unified');
    spy.mockRestore();
  });

  it('stays unified with line notes, with a comment button per new line', () => {
    localStorage.setItem(DIFF_LAYOUT_KEY, 'split');
    const onComment = vi.fn();
    render(<DiffView text={file_diff('a.py', 2)} notes={{ has: (n) => n === 2, onComment, render: () => 'a note' }} />);
    expect(screen.queryByRole('group', { name: 'Diff layout' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Comment on line 2' }));
    expect(onComment).toHaveBeenCalledWith(2);
    expect(screen.getByText('a note')).toBeInTheDocument();
  });

  it('colours code but not a script hidden in it', () => {
    const { container } = render(<DiffView text={file_diff('x.js', 0).replace('@@ -0,0 +1,0 @@', '@@ -1 +1 @@\n-let a = "</span><script>x</script>";\n+let a = 2;')} />);
    expect(container.querySelector('script')).toBeNull();
    expect(container.querySelector('.hljs-keyword')).not.toBeNull();
  });

  it('says when a diff holds no file', () => {
    render(<DiffView text="" />);
    expect(screen.getByText('Empty diff.')).toBeInTheDocument();
  });
});

describe('HTML frame', () => {
  it('writes its policy into the document, quotes escaped', () => {
    expect(html_frame_policy(false)).toBe(
      "default-src 'none'; img-src data: blob:; media-src data: blob:; font-src data:; style-src 'unsafe-inline'; script-src 'none'; base-uri 'none'; form-action 'none'",
    );
    expect(html_frame_policy(true)).toContain("script-src 'unsafe-inline'");
    const doc = html_frame_document('<p>"hi"</p>', false);
    expect(doc.startsWith('<!doctype html><base target="_blank"><meta http-equiv="Content-Security-Policy" content="default-src')).toBe(true);
    expect(doc.endsWith('<p>"hi"</p>')).toBe(true);
  });
});

describe('HtmlFrame', () => {
  afterEach(() => set_preview_server(null));

  it.each([
    [false, ''],
    [true, 'allow-scripts'],
  ])('keeps the page inline with scripts %s, never same-origin', (scripts, sandbox) => {
    const { container } = render(<HtmlFrame html="<p>hi</p>" scripts={scripts} title="Preview" />);
    const frame = container.querySelector('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe(sandbox);
    expect(frame.getAttribute('srcdoc')).toContain(scripts ? "script-src 'unsafe-inline'" : "script-src 'none'");
    expect(frame).toHaveAttribute('referrerpolicy', 'no-referrer');
    expect(frame).toHaveAttribute('title', 'Preview');
  });

  it('loads from the address the host serves the document at, or shows why it could not', async () => {
    const server = vi.fn((_html: string, policy: string) => (policy === 'html-scripts' ? Promise.resolve('/__vantrel/preview/abc') : Promise.reject(new Error('Preview refused'))));
    set_preview_server(server);
    const { container, rerender } = render(<HtmlFrame html="<p>hi</p>" scripts title="Preview" />);
    await act(async () => {});
    const frame = container.querySelector('iframe')!;
    expect(frame).toHaveAttribute('src', '/__vantrel/preview/abc');
    expect(frame).not.toHaveAttribute('srcdoc');
    expect(frame.getAttribute('sandbox')).toBe('allow-scripts');
    expect(server.mock.calls[0]?.[0]).toBe(html_frame_document('<p>hi</p>', true));
    rerender(<HtmlFrame html="<p>hi</p>" scripts={false} title="Preview" />);
    await act(async () => {});
    expect(container.querySelector('iframe')).toBeNull();
    expect(screen.getByRole('alert')).toHaveTextContent('Preview refused');
  });
});

describe('inert_source', () => {
  it.each([
    ['A["<img src=x onerror=alert(1)>"] --> B', 'A["#lt;img src=x onerror=alert(1)>"] --> B'],
    ['A[<b>bold</b>]', 'A[#lt;b>bold#lt;/b>]'],
    ['A[one<br>two<br/>three<BR />]', 'A[one<br>two<br/>three<BR />]'],
    ['A <--> B', 'A <--> B'],
    ['A <|-- B', 'A <|-- B'],
    ['class A { <<interface>> }', 'class A { <<interface>> }'],
    ['A[x < y]', 'A[x < y]'],
    ['A[<!-- c -->]', 'A[#lt;!-- c -->]'],
    ['sequenceDiagram\n  A->>B: hi\n  link A: x @ javascript:alert(1)\n  links B: {"y": "https://e.x"}', 'sequenceDiagram\n  A->>B: hi\n\n'],
    ['graph TD\n  link --> B', 'graph TD\n  link --> B'],
  ])('%j is drawn as %j', (source, drawn) => {
    expect(inert_source(source)).toBe(drawn);
  });
});

describe('clean_svg', () => {
  it('keeps the drawing and leaves no handler or script URL in it', () => {
    const svg = [
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10" role="graphics-document document">',
      '<style>#d .actor{fill:#eee}</style>',
      '<g onclick="alert(1)" cursor="pointer"><rect class="actor" width="5" height="5"/></g>',
      '<a xlink:href="javascript:alert(2)" target="_blank"><text x="1" y="9">Alice<tspan>!</tspan></text></a>',
      '<foreignObject width="5" height="5"><div xmlns="http://www.w3.org/1999/xhtml" onmouseover="alert(3)">label</div></foreignObject>',
      '<script>alert(4)</script></svg>',
    ].join('');
    const out = clean_svg(DOMPurify, svg);
    expect(out).not.toMatch(/\son\w+=|javascript:|<script/i);
    const doc = new DOMParser().parseFromString(out, 'image/svg+xml');
    expect(doc.querySelector('parsererror')).toBeNull();
    expect(doc.documentElement.getAttribute('viewBox')).toBe('0 0 10 10');
    expect(doc.querySelector('style')?.textContent).toContain('.actor');
    expect(doc.querySelector('text')?.textContent).toBe('Alice!');
    expect(doc.querySelector('rect.actor')).not.toBeNull();
    expect(doc.querySelector('foreignObject')?.textContent).toBe('label');
  });
});

describe('a block over the lexer bounds', () => {
  it('is drawn as its text under a one-line note, between blocks formatted as usual', () => {
    const deep = `${'- '.repeat(10_000)}deep`;
    const box = md(`# Title\n\n${deep}\n\nAfter **bold**.`);
    expect(box.querySelector('h1')).toHaveTextContent('Title');
    expect(box.querySelector('.md__note')).toHaveTextContent('Shown as plain text: it nests deeper than 12 levels.');
    expect(box.querySelector('pre.md__plain-block')?.textContent).toBe(`${deep}\n`);
    expect(box.querySelector('strong')).toHaveTextContent('bold');
    expect(box.querySelectorAll('li')).toHaveLength(0);
  });
});
