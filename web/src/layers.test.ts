import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, posix, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

// The floors of web/src, lowest first: a module imports only from its own room or a lower floor,
// and two rooms on one floor never import each other both ways. README.md in this folder says the same.
const FLOORS: readonly (readonly string[])[] = [
  ['api'],
  ['model'],
  ['store'],
  ['ui'],
  ['desktop'],
  ['conversation'],
  ['mail', 'screens', 'business', 'settings', 'pets'],
  ['frame'],
];

const floor_of = (room: string) => FLOORS.findIndex((rooms) => rooms.includes(room));
const is_test_or_fixture = (path: string) => /\.test\.tsx?$|(^|[./])fixtures?\.tsx?$|(^|\/)fake-[^/]*$|^test-setup\.ts$/.test(path);
const IMPORT = /(?:import|export)\s[^'"]*?from\s+['"](\.[^'"]+)['"]|import\s*\(\s*['"](\.[^'"]+)['"]\s*\)|import\s+['"](\.[^'"]+)['"]/g;

/** Relative imports of each module, resolved to module paths (posix, relative to src). */
function import_graph(files: ReadonlyMap<string, string>): Map<string, string[]> {
  const resolve = (from: string, spec: string) => {
    const base = posix.normalize(posix.join(posix.dirname(from), spec));
    return ['', '.ts', '.tsx', '/index.ts', '/index.tsx'].map((end) => base + end).find((p) => files.has(p)) ?? null;
  };
  const graph = new Map<string, string[]>();
  for (const [path, text] of files) {
    const targets: string[] = [];
    for (const m of text.matchAll(IMPORT)) {
      const target = resolve(path, m[1] ?? m[2] ?? m[3] ?? '');
      if (target) targets.push(target);
    }
    graph.set(path, targets);
  }
  return graph;
}

/** Every import that breaks the floors, as "from -> to". */
export function layer_faults(files: ReadonlyMap<string, string>): string[] {
  const graph = import_graph(files);
  const room = (path: string) => (path.includes('/') ? path.slice(0, path.indexOf('/')) : '');
  const faults: string[] = [];
  const between = new Map<string, string>();
  for (const [path, targets] of graph) {
    if (is_test_or_fixture(path) || floor_of(room(path)) < 0) continue;
    for (const target of targets) {
      const [a, b] = [room(path), room(target)];
      if (a === b || floor_of(b) < 0) continue;
      if (floor_of(b) > floor_of(a)) faults.push(`${path} -> ${target} (a higher floor)`);
      else if (floor_of(b) === floor_of(a)) between.set(`${a} ${b}`, `${path} -> ${target}`);
    }
  }
  for (const [pair, example] of between) {
    const [a = '', b = ''] = pair.split(' ');
    if (a < b && between.has(`${b} ${a}`)) faults.push(`${example} and ${between.get(`${b} ${a}`)} (rooms of one floor both ways)`);
  }
  return faults.sort();
}

/** Modules that main.tsx never reaches, tests and fixtures aside. */
export function unreachable(files: ReadonlyMap<string, string>, entry = 'main.tsx'): string[] {
  const graph = import_graph(files);
  const seen = new Set<string>();
  const stack = [entry];
  while (stack.length > 0) {
    const path = stack.pop()!;
    if (seen.has(path)) continue;
    seen.add(path);
    stack.push(...(graph.get(path) ?? []));
  }
  return [...graph.keys()].filter((p) => !seen.has(p) && !is_test_or_fixture(p) && !p.endsWith('.d.ts')).sort();
}

function source_tree(): Map<string, string> {
  const root = dirname(fileURLToPath(import.meta.url));
  const files = new Map<string, string>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.tsx?$/.test(name)) files.set(relative(root, path).split('\\').join('/'), readFileSync(path, 'utf8'));
    }
  };
  walk(root);
  return files;
}

describe('the layers of web/src', () => {
  const tree = source_tree();

  it('import only downwards, and no two rooms of a floor import each other', () => {
    expect(layer_faults(tree)).toEqual([]);
  });

  it('hold no module that the app never loads', () => {
    expect(unreachable(tree)).toEqual([]);
  });

  const planted = (extra: Record<string, string>) => new Map([...tree, ...Object.entries(extra)]);
  it.each([
    ['a lower floor importing a higher one', { 'model/planted.ts': "import { App } from '../frame/app/app';\n" }, 'model/planted.ts -> frame/app/app.tsx (a higher floor)'],
    ['a dynamic import upwards', { 'ui/planted.ts': "export const load = () => import('../screens/planted-screen');\n", 'screens/planted-screen.tsx': '' }, 'ui/planted.ts -> screens/planted-screen.tsx (a higher floor)'],
    [
      'two rooms of one floor both ways',
      { 'pets/planted.ts': "import { x } from '../mail/planted';\n", 'mail/planted.ts': "export { y } from '../pets/planted';\n" },
      'mail/planted.ts -> pets/planted.ts and pets/planted.ts -> mail/planted.ts (rooms of one floor both ways)',
    ],
  ])('fail %s', (_name, extra, fault) => {
    expect(layer_faults(planted(extra))).toContain(fault);
  });

  it('pass a test or fixture that reaches up, and name a module nothing imports', () => {
    const extra = planted({ 'model/x.test.ts': "import '../frame/boot';\n", 'model/lonely.ts': 'export const lonely = 1;\n' });
    expect(layer_faults(extra)).toEqual([]);
    expect(unreachable(extra)).toEqual(['model/lonely.ts']);
  });
});
