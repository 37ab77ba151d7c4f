// Mounts HTML frames as the app does at boot inside the shell: previews go
// through the shell's endpoint. Each preview's script reports to this page.
import { createRoot } from 'react-dom/client';
import { HtmlFrame, set_preview_server } from '../../../src/conversation/renderers/html-frame';
import { preview_server } from '../../../src/desktop/preview';

const ran: string[] = [];
(window as { __ran?: string[] }).__ran = ran;
addEventListener('message', (event) => ran.push(String(event.data)));

set_preview_server(preview_server());
const page = (name: string) => `<p>${name}</p><script>parent.postMessage(${JSON.stringify(name)}, '*')</script>`;
createRoot(document.getElementById('root')!).render(
  <>
    <HtmlFrame html={page('on')} scripts title="Scripts on" />
    <HtmlFrame html={page('off')} scripts={false} title="Scripts off" />
    <HtmlFrame html={'x'.repeat(17 * 1024 * 1024)} scripts={false} title="Too large" />
  </>,
);
