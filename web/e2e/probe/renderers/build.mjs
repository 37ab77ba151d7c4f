// Builds the renderers probe with the app's own toolchain into the folder
// given, with a 61-page PDF beside it: node e2e/probe/renderers/build.mjs OUT
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { sample_pdf } from '../../lib/sample-pdf.mjs';

const WEB = fileURLToPath(new URL('../../../', import.meta.url));
const out = process.argv[2];
if (!out) throw new Error('usage: build.mjs OUT');

await mkdir(out, { recursive: true });
await build({
  root: join(WEB, 'e2e', 'probe', 'renderers'), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/',
  build: { outDir: out, emptyOutDir: true },
});
await writeFile(join(out, 'sample.pdf'), sample_pdf(61));
