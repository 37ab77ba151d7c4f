// Mounts a diagram and the PDF page renderer on /sample.pdf, as the thread and
// the file viewer do, and says as the page's boot value what got drawn.
import { createRoot } from 'react-dom/client';
import { DiagramView } from '../../../src/conversation/renderers/diagram-view';
import { PdfPages } from '../../../src/conversation/renderers/pdf-pages';

const DIAGRAM = 'graph TD\n  A[Toggle pressed] --> B{Dark?}\n  B -->|yes| C[Dark theme]\n  B -->|no| D[Light theme]';
const DEADLINE_MS = 60_000;

const bytes = new Uint8Array(await (await fetch('/sample.pdf')).arrayBuffer());
createRoot(document.getElementById('root')!).render(
  <>
    <DiagramView source={DIAGRAM} />
    <PdfPages bytes={bytes} />
  </>,
);

function inked(canvas: HTMLCanvasElement): boolean {
  const data = canvas.getContext('2d')?.getImageData(0, 0, canvas.width, canvas.height).data;
  if (!data) return false;
  for (let i = 0; i < data.length; i += 4) if (data[i]! < 128) return true;
  return false;
}

function report(): string | null {
  const diagram = document.querySelector<HTMLImageElement>('img.mermaid__img');
  const drawn = diagram !== null && diagram.complete && diagram.naturalWidth > 0;
  const pages = document.querySelectorAll<HTMLCanvasElement>('canvas.pdf__page');
  const note = document.body.innerText.includes('Showing the first 60 of 61 pages');
  if (!drawn || pages.length < 60 || !note) return null;
  const svg = diagram.src.startsWith('data:image/svg+xml');
  return `diagram=${svg ? 'svg' : 'other'} pages=${pages.length} first=${inked(pages[0]!) ? 'inked' : 'blank'} note=yes`;
}

const started = performance.now();
const timer = setInterval(() => {
  const done = report();
  const late = performance.now() - started > DEADLINE_MS;
  if (!done && !late) return;
  clearInterval(timer);
  const diagram = document.querySelector('img.mermaid__img') ? 'present' : document.querySelector('[role="alert"]')?.textContent ?? 'missing';
  document.documentElement.dataset.vantrelBoot = done ?? `timed-out diagram=${diagram} pages=${document.querySelectorAll('canvas.pdf__page').length}`;
}, 200);
