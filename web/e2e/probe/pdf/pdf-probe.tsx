// Mounts the PDF page renderer on the bytes of /sample.pdf, as a screen would.
import { createRoot } from 'react-dom/client';
import { PdfPages } from '../../../src/conversation/renderers/pdf-pages';

const bytes = new Uint8Array(await (await fetch('/sample.pdf')).arrayBuffer());
createRoot(document.getElementById('root')!).render(<PdfPages bytes={bytes} />);
