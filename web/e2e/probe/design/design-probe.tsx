// Mounts the design canvas as the workspace does, picking from the start,
// over a page with one large button at a known place. What the canvas hands
// back from a click there becomes the page's boot value for the shell to log.
import { createRoot } from 'react-dom/client';
import type { DesignVersion } from '../../../src/api/records/designs';
import { fake_client } from '../../../src/store/fake-client';
import { StoreProvider } from '../../../src/store/hooks';
import { VantrelStore } from '../../../src/store/store';
import { DesignCanvas } from '../../../src/screens/design/design-canvas';
import '../../../src/screens/design/design.css';

const PAGE = '<body style="margin:0;background:#f6f3ee">'
  + '<button id="target" class="big vantrel-hover" style="position:absolute;left:20px;top:100px;width:300px;height:300px;background:#2f6f4f;color:#fff">Pick me</button>'
  + '<script>document.documentElement.dataset.ran = "yes";</script></body>';

const version: DesignVersion = {
  number: 1, source: 'generate', instruction: 'probe', target: null, parent: null, model: null, htmlArtifactId: 'page',
  cropArtifactId: null, shots: [], checks: { rendered: true, error: null, axe: [], consoleErrors: [], blockedHosts: [] },
  critique: null, critiqueNote: null, note: null, pdfArtifactId: null, createdAt: '2026-01-01T00:00:00.000Z',
};
const store = new VantrelStore(fake_client({ artifactContent: () => PAGE }));

createRoot(document.getElementById('root')!).render(
  <StoreProvider store={store}>
    <div style={{ width: 420, height: 600 }}>
      <DesignCanvas
        version={version}
        size={{ name: 'mobile', width: 390, height: 500 }}
        network={false}
        fixed
        picking
        openComments={[]}
        pinNumbers={new Map()}
        onPicked={(t) => {
          const src = document.querySelector('iframe')?.getAttribute('src') ?? 'inline';
          document.documentElement.dataset.vantrelBoot = `picked=${t.selector} tag=${t.tag} text=${t.text} size=${t.size} src=${src.replace(/[0-9a-f]{32}/, 'ID')}`;
        }}
      />
    </div>
  </StoreProvider>,
);
