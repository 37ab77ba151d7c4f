import { useEffect, useMemo, useRef, useState } from 'react';
import type { Tokens } from 'marked';
import { DiagramView } from './diagram-view';
import { highlight_lines, useColoured } from './highlight';
import { language_for_fence } from './languages';

export const MAX_COLOURED_CHARS = 65_536;
const COPIED_MS = 1_500;

/** Copies text and says so for a moment; a refused clipboard changes nothing. */
export function CopyButton({ text, label = 'Copy' }: { text: string; label?: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = () => {
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(text))
      .then(() => {
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      })
      .catch(() => {});
  };
  return (
    <button type="button" className="v-btn v-btn--ghost v-btn--sm code__copy" onClick={copy}>
      {copied ? 'Copied' : label}
    </button>
  );
}

/** Preformatted code, coloured line by line when its language is known and it is not too long. */
export function CodeLines({ text, language }: { text: string; language: string | null }) {
  const colour = useColoured(text.length > MAX_COLOURED_CHARS ? null : language);
  const html = useMemo(() => highlight_lines(text.split('\n'), colour).join('\n'), [text, colour]);
  // highlight_lines escapes all text; its only markup is the colouring library's spans
  return <code className={language ? `hljs language-${language}` : 'hljs'} dangerouslySetInnerHTML={{ __html: html }} />;
}

export function CodeBlock({ token, live = false }: { token: Tokens.Code; live?: boolean }) {
  const word = (token.lang ?? '').trim().split(/\s+/)[0]?.toLowerCase() ?? '';
  if (word === 'mermaid' && !live) return <DiagramView source={token.text} />;
  const language = language_for_fence(token.lang);
  return (
    <div className="code">
      <div className="code__bar">
        <span className="code__lang">{language ?? word}</span>
        <CopyButton text={token.text} />
      </div>
      <pre className="code__pre" tabIndex={0} aria-label={language ? `Code, ${language}` : 'Code'}>
        <CodeLines text={token.text} language={language} />
      </pre>
    </div>
  );
}
