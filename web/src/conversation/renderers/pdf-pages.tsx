import { useEffect, useRef, useState } from 'react';
import { Spinner } from '../../ui';
import { ErrorLine } from '../../ui/error-line';

type PdfLib = typeof import('pdfjs-dist');

export const MAX_PDF_PAGES = 60;
const MAX_WIDTH = 900;

let loading: Promise<PdfLib> | null = null;
// One copy of the PDF library per page, with its worker served from our own assets.
export function load_pdf(): Promise<PdfLib> {
  loading ??= Promise.all([import('pdfjs-dist'), import('pdfjs-dist/build/pdf.worker.min.mjs?url')]).then(([lib, worker]) => {
    lib.GlobalWorkerOptions.workerSrc = worker.default;
    return lib;
  });
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

export const pdf_more_note = (shown: number, total: number) =>
  `Showing the first ${shown} of ${total} pages; save the file to read the rest.`;

type Phase = { status: 'drawing' } | { status: 'done'; shown: number; total: number } | { status: 'failed'; error: string };

export function PdfPages({ bytes }: { bytes: Uint8Array }) {
  const host = useRef<HTMLDivElement>(null);
  const [phase, setPhase] = useState<Phase>({ status: 'drawing' });
  useEffect(() => {
    const box = host.current;
    if (!box) return;
    let gone = false;
    setPhase({ status: 'drawing' });
    box.replaceChildren();
    const width = Math.min(MAX_WIDTH, box.clientWidth || MAX_WIDTH);
    let release: (() => Promise<void>) | null = null;
    (async () => {
      const lib = await load_pdf();
      // the library takes over the buffer it is given; the caller's bytes stay whole
      const task = lib.getDocument({
        data: bytes.slice(),
        enableXfa: false,
        useWasm: false,
        ...({ isEvalSupported: false } as object),
      });
      release = () => task.destroy();
      const doc = await task.promise;
      const total = doc.numPages;
      const shown = Math.min(total, MAX_PDF_PAGES);
      for (let i = 1; i <= shown && !gone; i += 1) {
        const page = await doc.getPage(i);
        const base = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: width / base.width });
        const canvas = document.createElement('canvas');
        canvas.className = 'pdf__page';
        canvas.setAttribute('role', 'img');
        canvas.setAttribute('aria-label', `Page ${i} of ${total}`);
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        box.append(canvas);
        await page.render({ canvas, viewport }).promise;
        page.cleanup();
      }
      if (!gone) setPhase({ status: 'done', shown, total });
    })()
      .catch((error: unknown) => {
        if (!gone) setPhase({ status: 'failed', error: error instanceof Error ? error.message : String(error) });
      })
      .finally(() => {
        void release?.().catch(() => {});
      });
    return () => {
      gone = true;
    };
  }, [bytes]);
  return (
    <div className="pdf">
      {phase.status === 'drawing' && <Spinner label="Drawing the PDF" />}
      {phase.status === 'failed' && <ErrorLine error={`This PDF could not be shown: ${phase.error}`} className="pdf__error" />}
      <div ref={host} className="pdf__pages" />
      {phase.status === 'done' && phase.total > phase.shown && <p className="pdf__more">{pdf_more_note(phase.shown, phase.total)}</p>}
    </div>
  );
}
