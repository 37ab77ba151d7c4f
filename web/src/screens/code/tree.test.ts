import { describe, expect, it } from 'vitest';
import { ancestors, build_tree, flatten_tree, type TreeNode } from './tree';

const shape = (nodes: TreeNode[]): unknown[] =>
  nodes.map((n) => (n.kind === 'dir' ? { [n.name]: shape(n.children) } : n.name));

describe('build_tree', () => {
  it.each([
    ['directories first, nested', ['src/b.ts', 'src/a/x.ts', 'README.md'], [{ src: [{ a: ['x.ts'] }, 'b.ts'] }, 'README.md']],
    ['numbers in order', ['file10', 'file2', 'file1'], ['file1', 'file2', 'file10']],
    ['case and accents ignored, then a plain tie-break', ['b', 'B', 'é', 'a'], ['a', 'B', 'b', 'é']],
    ['empty segments and repeats dropped', ['/a//b', 'a/b', 'a/c/'], [{ a: ['b', 'c'] }]],
  ])('%s', (_n, paths, want) => {
    expect(shape(build_tree(paths))).toEqual(want);
  });

  it('gives each node its joined path', () => {
    const [src] = build_tree(['src/a/x.ts']);
    expect(src!.children[0]!.children[0]!.path).toBe('src/a/x.ts');
  });
});

describe('ancestors and flatten_tree', () => {
  it.each([
    ['a/b/c', ['a', 'a/b']],
    ['top', []],
  ])('ancestors of %s', (path, want) => expect(ancestors(path)).toEqual(want));

  it('shows a directory\'s children only when it is expanded', () => {
    const tree = build_tree(['src/a/x.ts', 'src/b.ts', 'README.md']);
    const rows = flatten_tree(tree, (n) => n.path === 'src');
    expect(rows.map((r) => [r.node.path, r.level, r.index, r.siblings, r.parent, r.expanded])).toEqual([
      ['src', 1, 1, 2, null, true],
      ['src/a', 2, 1, 2, 'src', false],
      ['src/b.ts', 2, 2, 2, 'src', false],
      ['README.md', 1, 2, 2, null, false],
    ]);
  });
});
