// First, so the contract areas of the first screen are fetched while the rest is evaluated.
import './api/boot-areas';
// Font faces first, so the stylesheet opens with them: Geist Sans, then Geist Mono.
import '@fontsource/geist-sans/400.css';
import '@fontsource/geist-sans/500.css';
import '@fontsource/geist-sans/600.css';
import '@fontsource/geist-sans/700.css';
import '@fontsource/geist-mono/400.css';
import '@fontsource/geist-mono/500.css';
import '@fontsource/geist-mono/600.css';
import './styles/base.css';

import './api/schema-setup';
import { boot } from './frame/boot';

const container = document.getElementById('root');
if (!container) {
  throw new Error('index.html has no #root element');
}
boot(container);
