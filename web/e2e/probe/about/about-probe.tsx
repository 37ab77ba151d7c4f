// Mounts the settings' About panel as the app does, in the real shell, and says as
// the page's boot value what it shows about updates and which update settings it offers.
import { createRoot } from 'react-dom/client';
import '../../../src/styles/base.css';
import { TokensStyle } from '../../../src/ui/theme/tokens-style';
import { AboutPanel } from '../../../src/settings/panels/about-panel';
import { fake_client } from '../../../src/store/fake-client';
import { StoreProvider } from '../../../src/store/hooks';
import { VantrelStore } from '../../../src/store/store';

const DEADLINE_MS = 30_000;

// No engine here: the panel's own reads go to the shell.
const store = new VantrelStore(fake_client());
void store.start();
createRoot(document.getElementById('root')!).render(
  <StoreProvider store={store}>
    <TokensStyle />
    <AboutPanel />
  </StoreProvider>,
);

function report(): string | null {
  const off = [...document.querySelectorAll('p')].find((p) => p.textContent?.startsWith('Updates are off in this build'));
  const controls = [...document.querySelectorAll<HTMLInputElement | HTMLSelectElement>('input[type="checkbox"], select')];
  if (!off || controls.length === 0) return null;
  const usable = controls.filter((c) => !c.disabled).length;
  return `updates=off settings=${controls.length} usable=${usable}`;
}

const started = performance.now();
const timer = setInterval(() => {
  const done = report();
  if (!done && performance.now() - started < DEADLINE_MS) return;
  clearInterval(timer);
  document.documentElement.dataset.vantrelBoot = done ?? `timed-out text=${JSON.stringify(document.body.innerText.slice(0, 200))}`;
}, 200);
