// Loads the web application's API contract. The TypeScript sources are bundled
// once with the rolldown that comes with the web toolchain; the bundle is kept
// under .cache/ and named by a hash of every source it is made from, so a
// changed contract is picked up at the next start.
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
const ROOT = resolve(HERE, '..');
const ENTRY = join(ROOT, 'contract', 'entry.ts');
const WEB = resolve(ROOT, '..', '..', 'web');
const API_SOURCES = join(WEB, 'src', 'api');
const RECORD_SOURCES = join(API_SOURCES, 'records');
const CACHE = join(ROOT, '.cache');

function sourceFiles(dir, out = []) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sourceFiles(path, out);
    else if (/\.ts$/.test(name) && !/\.test\.ts$/.test(name)) out.push(path);
  }
  return out;
}

function sourceHash() {
  const hash = createHash('sha256');
  const zodPackage = join(WEB, 'node_modules', 'zod', 'package.json');
  // This file too: how the bundle is made is part of what it is.
  for (const path of [fileURLToPath(import.meta.url), ENTRY, zodPackage, ...sourceFiles(API_SOURCES)]) {
    hash.update(path).update('\0').update(readFileSync(path)).update('\0');
  }
  return hash.digest('hex').slice(0, 16);
}

// The fixed entry plus every record module as a namespace, so the stand-in can
// shape what it writes (artifacts, seeded records) by the page's own schemas
// as they land, without naming each export.
function writeEntry(target) {
  const lines = [`export * from ${JSON.stringify(ENTRY)};`];
  // The record modules, and the readers of reports kept as artifacts wherever they live under api/.
  const reports = sourceFiles(API_SOURCES).filter((path) => !path.startsWith(`${RECORD_SOURCES}/`) && /reports?\.ts$/.test(path));
  for (const path of [...sourceFiles(RECORD_SOURCES), ...reports]) {
    if (/\.fixture\.ts$/.test(path)) continue;
    const name = path.slice(API_SOURCES.length + 1).replace(/\.ts$/, '').replace(/[^A-Za-z0-9]/g, '_');
    lines.push(`export * as records_${name} from ${JSON.stringify(path)};`);
  }
  writeFileSync(target, `${lines.join('\n')}\n`);
}

async function bundle(target) {
  const require = createRequire(join(WEB, 'package.json'));
  let rolldown;
  try {
    rolldown = await import(pathToFileURL(require.resolve('rolldown')).href);
  } catch (error) {
    throw new Error(`the contract cannot be bundled without web/node_modules (run "npm ci" in web/): ${error.message}`);
  }
  mkdirSync(CACHE, { recursive: true });
  // Written beside the target and renamed, so stand-ins starting together never read half a file.
  const temp = `${target}.${process.pid}.tmp.mjs`;
  const entry = `${target}.${process.pid}.entry.ts`;
  writeEntry(entry);
  try {
    await rolldown.build({
      input: entry,
    platform: 'node',
    logLevel: 'warn',
      output: { file: temp, format: 'esm', codeSplitting: false },
    });
  } finally {
    rmSync(entry, { force: true });
  }
  renameSync(temp, target);
  // Bundles of older sources are never read again.
  for (const name of readdirSync(CACHE)) {
    if (/^contract-[0-9a-f]+\.mjs$/.test(name) && join(CACHE, name) !== target) rmSync(join(CACHE, name), { force: true });
  }
}

// Every zod schema the record modules export, by its exported name.
function recordSchemas(module) {
  const schemas = {};
  for (const [key, namespace] of Object.entries(module)) {
    if (!key.startsWith('records_') || typeof namespace !== 'object') continue;
    for (const [name, value] of Object.entries(namespace)) {
      if (value?._zod && !(name in schemas)) schemas[name] = value;
    }
  }
  return schemas;
}

export async function loadContract() {
  const target = join(CACHE, `contract-${sourceHash()}.mjs`);
  try {
    statSync(target);
  } catch {
    await bundle(target);
  }
  const module = await import(pathToFileURL(target).href);
  return { ...module, schemas: recordSchemas(module) };
}
