// Shared pieces of the file views: loading an artifact's text or bytes, a blob
// URL freed with its owner, a dialog that holds the focus, numbered source.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { escape_html, highlight_lines, useColoured } from '../../conversation/renderers/highlight';
import { useKeyedQuery } from '../../store/keyed-query';
import { trap_tab, useFocusReturn } from '../../ui';
import { MAX_COLOURED_SOURCE_LINES } from './file-rules';

export function useArtifactText(id: string | null) {
  return useKeyedQuery<{ id: string; text: string }>(id === null ? null : `artifact-text\n${id}`, async (store) => ({
    id: id!,
    text: await store.artifactContent(id!),
  }));
}

export function useArtifactBytes(id: string | null) {
  return useKeyedQuery<{ id: string; bytes: Uint8Array }>(id === null ? null : `artifact-bytes\n${id}`, async (store) => ({
    id: id!,
    bytes: await store.artifactBytes(id!),
  }));
}

/** An object URL for the bytes, revoked when they change or the owner goes. */
export function useBlobUrl(bytes: Uint8Array | null, type: string): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!bytes) return;
    const made = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
    setUrl(made);
    return () => {
      URL.revokeObjectURL(made);
      setUrl(null);
    };
  }, [bytes, type]);
  return url;
}

/** The markup of numbered source lines, coloured by language up to the line limit. */
export function source_html(text: string, language: string | null): string {
  const lines = text.replace(/\r\n/g, '\n').split('\n');
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const marked = lines.length > MAX_COLOURED_SOURCE_LINES ? lines.map(escape_html) : highlight_lines(lines, language);
  return marked.map((h) => `<span class="file-source__line">${h || ' '}</span>`).join('\n');
}

export function SourceLines({ text, language, label }: { text: string; language: string | null; label: string }) {
  const colour = useColoured(language);
  const html = useMemo(() => source_html(text, colour), [text, colour]);
  return (
    <pre className="file-source hljs" tabIndex={0} aria-label={label}>
      {/* highlight_lines escapes all text; its only markup is the colouring library's spans */}
      <code dangerouslySetInnerHTML={{ __html: html }} />
    </pre>
  );
}

/** A modal dialog: the focus moves in, stays in, and goes back when it closes; Escape closes it. */
export function FilesDialog({ label, className, onClose, children }: { label: string; className?: string; onClose: () => void; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusReturn();
  useEffect(() => {
    const first = ref.current?.querySelector<HTMLElement>('[data-autofocus]') ?? ref.current;
    first?.focus();
  }, []);
  const onKeyDown = (event: KeyboardEvent) => {
    // Keys from a dialog opened over this one reach here through React's tree: they are its own.
    if (!ref.current?.contains(event.target as Node)) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    }
    if (ref.current) trap_tab(event, ref.current);
  };
  return createPortal(
    <div className="v-dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className={`v-dialog ${className ?? ''}`} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} onKeyDown={onKeyDown}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
