// The diagram and PDF libraries load on first use only: this builds the app
// with Vite's manifest into a scratch folder and fails when the entry or any
// module it imports statically holds either library. It prints the brotli
// sizes of the entry and of the lazy chunks.
//
//   node e2e/chunks.mjs

import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync } from 'node:zlib';

import { build } from 'vite';

const WEB = fileURLToPath(new URL('../', import.meta.url));
const LAZY = /node_modules\/(mermaid|@mermaid-js|katex|pdfjs-dist|cytoscape|dagre-d3-es)\//;

const out = await mkdtemp(join(tmpdir(), 'vantrel-chunks-'));
try {
  await build({ root: WEB, logLevel: 'error', build: { outDir: out, emptyOutDir: true, manifest: true } });
  const manifest = JSON.parse(await readFile(join(out, '.vite', 'manifest.json'), 'utf8'));
  const [entryKey, entry] = Object.entries(manifest).find(([, v]) => v.isEntry);
  const eager = new Set([entryKey]);
  const queue = [entryKey];
  while (queue.length > 0) {
    for (const dep of manifest[queue.pop()].imports ?? []) {
      if (!eager.has(dep)) {
        eager.add(dep);
        queue.push(dep);
      }
    }
  }
  const files = new Map();
  for (const [key, chunk] of Object.entries(manifest)) {
    const held = files.get(chunk.file) ?? { keys: [], src: [] };
    held.keys.push(key);
    if (chunk.src) held.src.push(chunk.src);
    files.set(chunk.file, held);
  }
  const problems = [];
  for (const key of eager) {
    const chunk = manifest[key];
    const text = await readFile(join(out, chunk.file), 'utf8');
    // texts of the libraries' own code, which no import path or call site of ours holds
    if (LAZY.test(key) || /No diagram type detected|PDFWorker\.create|KaTeX parse error/.test(text)) problems.push(`${chunk.file} (${key})`);
  }
  const size = async (file) => brotliCompressSync(await readFile(join(out, file))).length;
  const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;
  let lazyTotal = 0;
  for (const [key, chunk] of Object.entries(manifest)) if (!eager.has(key) && chunk.file.endsWith('.js')) lazyTotal += await size(chunk.file);
  console.log(`entry ${entry.file}: ${kib(await size(entry.file))} brotli, ${eager.size - 1} static imports`);
  const mermaid = Object.entries(manifest).find(([k]) => /mermaid\/dist\/mermaid\.core\.mjs$/.test(k));
  if (mermaid) console.log(`diagram library ${mermaid[1].file}: ${kib(await size(mermaid[1].file))} brotli, loaded on first use`);
  else problems.push('the diagram library is not a chunk of its own');
  const pdf = Object.entries(manifest).find(([k]) => /pdfjs-dist\/build\/pdf\.mjs$/.test(k));
  if (pdf) console.log(`PDF library ${pdf[1].file}: ${kib(await size(pdf[1].file))} brotli, loaded on first use`);
  console.log(`all lazy chunks together: ${kib(lazyTotal)} brotli`);
  if (problems.length > 0) {
    console.log(`FAIL the entry loads a lazy library: ${problems.join(', ')}`);
    process.exit(1);
  }
  console.log('1 passed, 0 failed');
} finally {
  await rm(out, { recursive: true, force: true });
}
