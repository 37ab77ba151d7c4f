import './renderers.css';
import { memo, useLayoutEffect, useRef, type MouseEvent, type ReactNode } from 'react';
import type { Token, Tokens } from 'marked';
import { safe_decode } from '../../model/text/safe-decode';
import { shell_info } from '../../desktop/shell';
import { CodeBlock } from './code-block';
import { lex_markdown, markdown_library, type MarkdownDoc, type PlainBlock } from './markdown-lexer';

export interface MarkdownViewProps {
  text: string;
  /** resolves a relative image path to a URL */
  loadImage?: ((path: string) => string | null) | undefined;
  streaming?: boolean | undefined;
  chat?: boolean | undefined;
}

type LoadImage = MarkdownViewProps['loadImage'];

const DATA_IMAGE = /^data:image\/(?:png|jpe?g|gif|webp);base64,[a-z0-9+/=\s]*$/i;
const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

export type LinkTarget = { kind: 'open'; href: string } | { kind: 'anchor'; id: string } | { kind: 'refused'; href: string };

/** What a Markdown link may do: web links open outside, "#" scrolls within the text, anything else stays text. */
export function link_target(href: string, inShell = shell_info() !== null): LinkTarget {
  const h = href.trim();
  if (h.startsWith('#')) return { kind: 'anchor', id: safe_decode(h.slice(1)) };
  if (/^https?:/i.test(h)) return { kind: 'open', href: h };
  // the shell's opener takes only web addresses
  if (/^mailto:/i.test(h) && !inShell) return { kind: 'open', href: h };
  return { kind: 'refused', href };
}

/** The URL an image may load from, or null when it must not load. */
export function image_source(href: string, loadImage: LoadImage): string | null {
  const h = href.trim();
  if (DATA_IMAGE.test(h)) return h;
  if (HAS_SCHEME.test(h) || h.startsWith('//')) return null;
  if (!loadImage || h === '') return null;
  return loadImage(h.replace(/^\.\//, ''));
}

function scroll_to_anchor(event: MouseEvent<HTMLAnchorElement>, id: string) {
  // stay on the route: the hash is the app's own
  event.preventDefault();
  const root = event.currentTarget.closest('.md');
  const target = root?.querySelector(`[id="${CSS.escape(id)}"], [name="${CSS.escape(id)}"]`);
  target?.scrollIntoView({ block: 'start' });
}

function Inline({ tokens, loadImage }: { tokens: readonly Token[] | undefined; loadImage: LoadImage }): ReactNode {
  if (!tokens) return null;
  return tokens.map((t, i) => <InlineToken key={i} token={t} loadImage={loadImage} />);
}

function InlineToken({ token, loadImage }: { token: Token; loadImage: LoadImage }): ReactNode {
  switch (token.type) {
    case 'text': {
      const t = token as Tokens.Text;
      return t.tokens ? <Inline tokens={t.tokens} loadImage={loadImage} /> : t.text;
    }
    case 'escape':
      return (token as Tokens.Escape).text;
    case 'strong':
      return <strong><Inline tokens={(token as Tokens.Strong).tokens} loadImage={loadImage} /></strong>;
    case 'em':
      return <em><Inline tokens={(token as Tokens.Em).tokens} loadImage={loadImage} /></em>;
    case 'del':
      return <del><Inline tokens={(token as Tokens.Del).tokens} loadImage={loadImage} /></del>;
    case 'codespan':
      return <code className="md__code">{(token as Tokens.Codespan).text}</code>;
    case 'br':
      return <br />;
    case 'link': {
      const t = token as Tokens.Link;
      const target = link_target(t.href);
      const body = <Inline tokens={t.tokens} loadImage={loadImage} />;
      if (target.kind === 'refused') return <span className="md__link-refused" title={`Link not opened: ${t.href}`}>{body}</span>;
      if (target.kind === 'anchor') {
        return <a href={t.href} onClick={(e) => scroll_to_anchor(e, target.id)}>{body}</a>;
      }
      return <a href={target.href} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">{body}</a>;
    }
    case 'image': {
      const t = token as Tokens.Image;
      const src = image_source(t.href, loadImage);
      if (src === null) {
        return <span className="md__image-missing" title={`Image not loaded: ${t.href}`}>{`[image: ${t.text || t.href}]`}</span>;
      }
      return <img className="md__image" src={src} alt={t.text} referrerPolicy="no-referrer" />;
    }
    case 'html':
      return (token as Tokens.HTML).text;
    default:
      return token.raw;
  }
}

function ListItem({ item, loadImage }: { item: Tokens.ListItem; loadImage: LoadImage }) {
  return (
    <li className={item.task ? 'md__task' : undefined}>
      {item.task && <input type="checkbox" checked={item.checked ?? false} disabled readOnly aria-label={item.checked ? 'Done' : 'Not done'} />}
      <Blocks tokens={item.tokens.filter((t) => t.type !== 'checkbox')} loadImage={loadImage} live={false} />
    </li>
  );
}

function Blocks({ tokens, loadImage, live }: { tokens: readonly Token[]; loadImage: LoadImage; live: boolean }): ReactNode {
  return tokens.map((t, i) => <BlockToken key={i} token={t} loadImage={loadImage} live={live} />);
}

const align_of = (a: Tokens.TableCell['align']) => (a === null ? undefined : a);

/** One block token; final tokens keep their object, so they skip redrawing while the tail streams. */
const BlockToken = memo(function BlockToken({ token, loadImage, live }: { token: Token; loadImage: LoadImage; live: boolean }): ReactNode {
  switch (token.type) {
    case 'space':
    case 'def':
      return null;
    case 'heading': {
      const t = token as Tokens.Heading;
      const depth = Math.min(6, Math.max(1, t.depth));
      const H = `h${depth}` as 'h1';
      return <H><Inline tokens={t.tokens} loadImage={loadImage} /></H>;
    }
    case 'paragraph':
      return <p><Inline tokens={(token as Tokens.Paragraph).tokens} loadImage={loadImage} /></p>;
    case 'text': {
      const t = token as Tokens.Text;
      return t.tokens ? <Inline tokens={t.tokens} loadImage={loadImage} /> : t.text;
    }
    case 'blockquote':
      return <blockquote><Blocks tokens={(token as Tokens.Blockquote).tokens} loadImage={loadImage} live={live} /></blockquote>;
    case 'hr':
      return <hr />;
    case 'list': {
      const t = token as Tokens.List;
      const items = t.items.map((item, i) => <ListItem key={i} item={item} loadImage={loadImage} />);
      if (!t.ordered) return <ul>{items}</ul>;
      const start = t.start === '' ? 1 : Number(t.start);
      return <ol start={Number.isFinite(start) ? start : 1}>{items}</ol>;
    }
    case 'table': {
      const t = token as Tokens.Table;
      return (
        <div className="md__table">
          <table>
            <thead>
              <tr>
                {t.header.map((cell, i) => (
                  <th key={i} style={{ textAlign: align_of(cell.align) }}>
                    <Inline tokens={cell.tokens} loadImage={loadImage} />
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {t.rows.map((row, r) => (
                <tr key={r}>
                  {row.map((cell, i) => (
                    <td key={i} style={{ textAlign: align_of(cell.align) }}>
                      <Inline tokens={cell.tokens} loadImage={loadImage} />
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      );
    }
    case 'code':
      return <CodeBlock token={token as Tokens.Code} live={live} />;
    case 'html':
      return <p><code className="md__code">{(token as Tokens.HTML).text}</code></p>;
    case 'plain': {
      const t = token as PlainBlock;
      return (
        <div className="md__over">
          <p className="md__note">{t.note}</p>
          <pre className="md__plain-block">{t.text}</pre>
        </div>
      );
    }
    default:
      return <p>{token.raw}</p>;
  }
});

/**
 * Tokens go in runs of this many, each run one contained box: a step of a long reply compares runs, not
 * tokens, and lays out only the run it grows.
 */
const RUN = 64;

const same_tokens = (a: readonly Token[], b: readonly Token[]) => a.length === b.length && a.every((t, i) => t === b[i]);

const solid = (t: Token) => t.type !== 'space' && t.type !== 'def';

/** Block margins cannot collapse out of a contained run, so the run takes its first and last block's. */
function run_class(tokens: readonly Token[]): string {
  const edge = (t: Token | undefined, side: 'start' | 'end') => {
    if (t?.type === 'heading') return ` md__run--heading-${side}`;
    if (t?.type === 'hr') return ` md__run--rule-${side}`;
    return '';
  };
  return `md__run${edge(tokens.find(solid), 'start')}${edge(tokens.findLast(solid), 'end')}`;
}

let sizer: ResizeObserver | null = null;

/**
 * A finished run, once laid out, keeps its measured size while it is skipped off screen, so the scroll
 * height stays true. Measured again whenever its blocks change: skipped, it would keep its old size.
 */
function measure_run(el: HTMLDivElement) {
  if (typeof ResizeObserver === 'undefined') return undefined;
  sizer ??= new ResizeObserver((entries) => {
    for (const entry of entries) {
      const { width, height } = entry.contentRect;
      if (height === 0) continue;
      const run = entry.target as HTMLElement;
      run.style.containIntrinsicSize = `auto ${width}px auto ${height}px`;
      run.style.contentVisibility = 'auto';
      sizer?.unobserve(run);
    }
  });
  sizer.observe(el);
  return () => {
    sizer?.unobserve(el);
    el.style.removeProperty('content-visibility');
    el.style.removeProperty('contain-intrinsic-size');
  };
}

interface RunProps {
  tokens: readonly Token[];
  loadImage: LoadImage;
  /** index of the first token still streaming, or the run's length when none is */
  liveFrom: number;
  /** all its tokens are final and no more will join it */
  finished: boolean;
}

const Run = memo(
  function Run({ tokens, loadImage, liveFrom, finished }: RunProps): ReactNode {
    const box = useRef<HTMLDivElement>(null);
    useLayoutEffect(() => (finished && box.current ? measure_run(box.current) : undefined), [finished, tokens]);
    return (
      <div className={run_class(tokens)} ref={box}>
        {tokens.map((t, i) => <BlockToken key={i} token={t} loadImage={loadImage} live={i >= liveFrom} />)}
      </div>
    );
  },
  (a, b) => a.loadImage === b.loadImage && a.liveFrom === b.liveFrom && a.finished === b.finished && (a.tokens === b.tokens || same_tokens(a.tokens, b.tokens)),
);

/** What a view drew last: its lexed text, and each run's tokens and element, kept while the run stays as it was. */
interface Drawn {
  doc: MarkdownDoc;
  loadImage: LoadImage;
  runs: { tokens: readonly Token[]; liveFrom: number; finished: boolean; element: ReactNode }[];
}

/** Markdown drawn from lexer tokens; the library's own HTML output is never used. */
export function MarkdownView({ text, loadImage, streaming = false, chat = false }: MarkdownViewProps) {
  const held = useRef<Drawn | null>(null);
  const className = chat ? 'md md--chat' : 'md';
  // The text as it is, lines kept, while the library is on its way.
  if (!markdown_library.useReady()) return <div className={className} data-vantrel-plain><p className="md__plain">{text}</p></div>;
  const last = held.current;
  const doc = lex_markdown(text, { streaming, previous: last?.doc ?? null });
  const before = last && last.loadImage === loadImage ? last.runs : [];
  const runs: Drawn['runs'] = [];
  for (let i = 0; i < doc.tokens.length; i += RUN) {
    const end = Math.min(i + RUN, doc.tokens.length);
    const liveFrom = streaming ? Math.min(end - i, Math.max(0, doc.stableCount - i)) : end - i;
    const finished = end - i === RUN && end <= doc.stableCount;
    const was = before[i / RUN];
    // The lexer keeps only a leading part of its last tokens, so a run that ends in the token it ended
    // in is the same run: it keeps its element, and a step of a long reply draws only its open end.
    if (was && was.tokens.length === end - i && was.tokens[end - i - 1] === doc.tokens[end - 1] && was.liveFrom === liveFrom && was.finished === finished) {
      runs.push(was);
      continue;
    }
    const tokens = doc.tokens.slice(i, end);
    runs.push({ tokens, liveFrom, finished, element: <Run key={i} tokens={tokens} loadImage={loadImage} liveFrom={liveFrom} finished={finished} /> });
  }
  held.current = { doc, loadImage, runs };
  return <div className={className}>{runs.map((r) => r.element)}</div>;
}
