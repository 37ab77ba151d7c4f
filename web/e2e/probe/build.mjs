// Builds a probe page of e2e/probe/NAME with the app's own toolchain into the
// folder given, with a 61-page PDF beside it: node e2e/probe/build.mjs NAME OUT
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { sample_pdf } from '../lib/sample-pdf.mjs';

const WEB = fileURLToPath(new URL('../../', import.meta.url));
const [name, out] = process.argv.slice(2);
if (!name || !out) throw new Error('usage: build.mjs NAME OUT');

await mkdir(out, { recursive: true });
await build({
  root: join(WEB, 'e2e', 'probe', name), configFile: join(WEB, 'vite.config.ts'), logLevel: 'error', base: '/',
  build: { outDir: out, emptyOutDir: true },
});
await writeFile(join(out, 'sample.pdf'), sample_pdf(61));
