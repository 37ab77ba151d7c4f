import { useEffect, useState } from 'react';
import type { PreviewServer } from '../../desktop/preview';
import { ErrorLine } from '../../ui/error-line';

const SHARED_DIRECTIVES = [
  "default-src 'none'",
  "img-src data: blob:",
  "media-src data: blob:",
  "font-src data:",
  "style-src 'unsafe-inline'",
];

/** The policy a shown HTML file runs under; scripts only inline, nothing fetched from anywhere. */
export function html_frame_policy(scripts: boolean): string {
  return [...SHARED_DIRECTIVES, scripts ? "script-src 'unsafe-inline'" : "script-src 'none'", "base-uri 'none'", "form-action 'none'"].join('; ');
}

export function html_frame_document(html: string, scripts: boolean): string {
  const policy = html_frame_policy(scripts).replace(/"/g, '&quot;');
  return `<!doctype html><base target="_blank"><meta http-equiv="Content-Security-Policy" content="${policy}">${html}`;
}

/**
 * Asks the host to serve a preview document from its own address, when it can; inside the desktop shell an
 * inline frame inherits the app's own policy and would never run the preview's scripts.
 */
let previewServer: PreviewServer | null = null;
export function set_preview_server(server: PreviewServer | null): void {
  previewServer = server;
}

type Source = { kind: 'inline' } | { kind: 'url'; url: string } | { kind: 'failed'; error: string } | { kind: 'waiting' };

export function HtmlFrame({ html, scripts, title }: { html: string; scripts: boolean; title: string }) {
  const doc = html_frame_document(html, scripts);
  const [source, setSource] = useState<Source>(() => (previewServer ? { kind: 'waiting' } : { kind: 'inline' }));
  useEffect(() => {
    const server = previewServer;
    if (!server) return;
    let current = true;
    setSource({ kind: 'waiting' });
    server(doc, scripts ? 'html-scripts' : 'html').then(
      (url) => current && setSource({ kind: 'url', url }),
      (error: unknown) => current && setSource({ kind: 'failed', error: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      current = false;
    };
  }, [doc, scripts]);
  if (source.kind === 'failed') return <ErrorLine error={source.error} className="html-frame__error" />;
  if (source.kind === 'waiting') return <div className="html-frame html-frame--waiting" aria-busy="true" />;
  return (
    <iframe
      // a new frame for every switch of scripts, so nothing carries over
      key={scripts ? 'scripts' : 'still'}
      className="html-frame"
      title={title}
      sandbox={scripts ? 'allow-scripts' : ''}
      referrerPolicy="no-referrer"
      allow=""
      {...(source.kind === 'url' ? { src: source.url } : { srcDoc: doc })}
    />
  );
}
