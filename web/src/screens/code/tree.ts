// A file tree from a flat list of paths, and the rows a tree view shows of it.

export interface TreeNode {
  name: string;
  path: string;
  kind: 'file' | 'dir';
  children: TreeNode[];
}

export interface TreeRow {
  node: TreeNode;
  level: number;
  index: number;
  siblings: number;
  parent: string | null;
  expanded: boolean;
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

function compare(a: TreeNode, b: TreeNode): number {
  if (a.kind !== b.kind) return a.kind === 'dir' ? -1 : 1;
  const c = collator.compare(a.name, b.name);
  if (c !== 0) return c;
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

function sort_level(nodes: TreeNode[]): void {
  nodes.sort(compare);
  for (const n of nodes) if (n.kind === 'dir') sort_level(n.children);
}

export function build_tree(paths: readonly string[]): TreeNode[] {
  const top: TreeNode[] = [];
  // Directories by path, so each is made once however many paths pass through it.
  const dirs = new Map<string, TreeNode>();
  const files = new Set<string>();
  for (const raw of paths) {
    const parts = raw.split('/').filter((s) => s !== '');
    let level = top;
    let prefix = '';
    parts.forEach((name, i) => {
      const path = prefix === '' ? name : `${prefix}/${name}`;
      prefix = path;
      if (i < parts.length - 1) {
        let dir = dirs.get(path);
        if (!dir) {
          dir = { name, path, kind: 'dir', children: [] };
          dirs.set(path, dir);
          level.push(dir);
        }
        level = dir.children;
      } else if (!files.has(path)) {
        files.add(path);
        level.push({ name, path, kind: 'file', children: [] });
      }
    });
  }
  sort_level(top);
  return top;
}

/** Every directory above a path, from the top: a/b/c gives a and a/b. */
export function ancestors(path: string): string[] {
  const parts = path.split('/').filter((s) => s !== '');
  const out: string[] = [];
  for (let i = 1; i < parts.length; i += 1) out.push(parts.slice(0, i).join('/'));
  return out;
}

export function flatten_tree(nodes: readonly TreeNode[], is_expanded: (node: TreeNode) => boolean): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (level: readonly TreeNode[], depth: number, parent: string | null) => {
    level.forEach((node, i) => {
      const expanded = node.kind === 'dir' && is_expanded(node);
      rows.push({ node, level: depth, index: i + 1, siblings: level.length, parent, expanded });
      if (expanded) walk(node.children, depth + 1, node.path);
    });
  };
  walk(nodes, 1, null);
  return rows;
}
