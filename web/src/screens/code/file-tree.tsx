import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

import { rank_paths, type FuzzyResult } from '../../model/text/fuzzy';
import { ancestors, build_tree, flatten_tree, type TreeNode } from './tree';

export const MAX_MATCHES = 300;
const INDENT_PX = 14;

export interface FileTreeProps {
  repo: string;
  files: readonly string[];
  selected: string | null;
  onOpen: (path: string) => void;
}

interface Row {
  path: string;
  name: string;
  kind: 'file' | 'dir';
  level: number;
  parent: string | null;
  expanded: boolean;
  posinset: number;
  setsize: number;
  /** offsets of the name's matched characters */
  marks: readonly number[];
  children: readonly TreeNode[];
}

function marked(name: string, marks: readonly number[]): ReactNode {
  if (marks.length === 0) return name;
  const set = new Set(marks);
  const out: ReactNode[] = [];
  let plain = '';
  for (let i = 0; i < name.length; i += 1) {
    if (set.has(i)) {
      if (plain) out.push(plain);
      plain = '';
      out.push(<mark key={i}>{name[i]}</mark>);
    } else plain += name[i];
  }
  if (plain) out.push(plain);
  return out;
}

function match_rows(matches: readonly FuzzyResult[]): Row[] {
  return matches.map((m, i) => ({
    path: m.path,
    name: m.path,
    kind: 'file',
    level: 1,
    parent: null,
    expanded: false,
    posinset: i + 1,
    setsize: matches.length,
    marks: m.indices,
    children: [],
  }));
}

export function FileTree({ repo, files, selected, onOpen }: FileTreeProps) {
  const tree = useMemo(() => build_tree(files), [files]);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set(selected ? ancestors(selected) : []));
  const [filter, setFilter] = useState('');
  const [current, setCurrent] = useState<string | null>(null);
  const rowRefs = useRef(new Map<string, HTMLDivElement>());
  const filterRef = useRef<HTMLInputElement>(null);
  // With no file open the screen's hint says to type in the filter: it takes the keyboard when the
  // tree first shows, from nobody or from the screen's heading, never from where the user put it.
  useEffect(() => {
    if (selected) return;
    const take = () => {
      const held = document.activeElement;
      if (!held || held === document.body || !held.isConnected || held.matches('#main-view h1, #main-view h2')) filterRef.current?.focus();
    };
    take();
    // again after the frame has moved the keyboard to the heading of the screen it opened
    const frame = requestAnimationFrame(take);
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- as the tree first shows
  }, []);
  // Set by a key press, so only a move the user made takes the focus; the count
  // runs the focus again when a move lands on the row already current.
  const focusNext = useRef(false);
  const [moves, setMoves] = useState(0);

  useEffect(() => {
    if (!selected) return;
    setExpanded((open) => {
      const missing = ancestors(selected).filter((p) => !open.has(p));
      return missing.length === 0 ? open : new Set([...open, ...missing]);
    });
    setCurrent(selected);
  }, [selected]);

  const query = filter.trim();
  const matches = useMemo(() => (query ? rank_paths(files, query, MAX_MATCHES) : null), [files, query]);
  const rows: Row[] = useMemo(() => {
    if (matches) return match_rows(matches);
    return flatten_tree(tree, (n) => expanded.has(n.path)).map((r) => ({
      path: r.node.path,
      name: r.node.name,
      kind: r.node.kind,
      level: r.level,
      parent: r.parent,
      expanded: r.expanded,
      posinset: r.index,
      setsize: r.siblings,
      marks: [],
      children: r.node.children,
    }));
  }, [matches, tree, expanded]);

  const active = rows.find((r) => r.path === current) ?? rows.find((r) => r.path === selected) ?? rows[0] ?? null;

  useEffect(() => {
    if (!active) return;
    const el = rowRefs.current.get(active.path);
    el?.scrollIntoView?.({ block: 'nearest' });
    if (focusNext.current) {
      focusNext.current = false;
      el?.focus();
    }
  }, [active, moves]);

  const move = (path: string | undefined) => {
    if (path === undefined) return;
    focusNext.current = true;
    setCurrent(path);
    setMoves((n) => n + 1);
  };
  const toggle = (path: string, open: boolean) =>
    setExpanded((set) => {
      const next = new Set(set);
      if (open) next.add(path);
      else next.delete(path);
      return next;
    });
  const activate = (row: Row) => {
    setCurrent(row.path);
    if (row.kind === 'file') onOpen(row.path);
    else toggle(row.path, !row.expanded);
  };

  const onTreeKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!active) return;
    const at = rows.indexOf(active);
    const handled = () => event.preventDefault();
    switch (event.key) {
      case 'ArrowDown':
        handled();
        move(rows[at + 1]?.path);
        break;
      case 'ArrowUp':
        handled();
        move(rows[at - 1]?.path);
        break;
      case 'Home':
        handled();
        move(rows[0]?.path);
        break;
      case 'End':
        handled();
        move(rows[rows.length - 1]?.path);
        break;
      case 'ArrowRight':
        if (active.kind !== 'dir') return;
        handled();
        if (!active.expanded) toggle(active.path, true);
        else if (active.children.length > 0) move(rows[at + 1]?.path);
        break;
      case 'ArrowLeft':
        handled();
        if (active.kind === 'dir' && active.expanded) toggle(active.path, false);
        else if (active.parent !== null) move(active.parent);
        break;
      case 'Enter':
      case ' ':
        handled();
        activate(active);
        break;
      default:
    }
  };

  const onFilterKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' && rows[0]) {
      event.preventDefault();
      move(rows[0].path);
    } else if (event.key === 'Enter' && matches) {
      event.preventDefault();
      if (matches[0]) onOpen(matches[0].path);
    } else if (event.key === 'Escape' && filter !== '') {
      event.preventDefault();
      setFilter('');
    }
  };

  const found = matches
    ? matches.length === 0
      ? 'No files match'
      : `${matches.length}${matches.length >= MAX_MATCHES ? '+' : ''} ${matches.length === 1 ? 'file matches' : 'files match'}`
    : null;

  return (
    <div className="code-tree">
      <input
        ref={filterRef}
        className="code-input code-tree__filter"
        type="search"
        aria-label="Filter files"
        placeholder="Filter files"
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        onKeyDown={onFilterKey}
      />
      {found && (
        <p className="code-tree__found" role="status">
          {found}
        </p>
      )}
      <div role="tree" aria-label={`Files of ${repo}`} className="code-tree__rows" onKeyDown={onTreeKey}>
        {rows.map((row) => (
          <div
            key={row.path}
            ref={(el) => {
              if (el) rowRefs.current.set(row.path, el);
              else rowRefs.current.delete(row.path);
            }}
            role="treeitem"
            aria-level={row.level}
            aria-posinset={row.posinset}
            aria-setsize={row.setsize}
            aria-expanded={row.kind === 'dir' ? row.expanded : undefined}
            aria-selected={row.kind === 'file' ? row.path === selected : undefined}
            tabIndex={row === active ? 0 : -1}
            title={row.path}
            data-path={row.path}
            className={`code-tree__row${row.path === selected ? ' code-tree__row--selected' : ''}`}
            style={{ paddingLeft: `${(row.level - 1) * INDENT_PX + 6}px` }}
            onClick={() => activate(row)}
          >
            <span className="code-tree__glyph" aria-hidden="true">
              {row.kind === 'dir' ? (row.expanded ? '▾' : '▸') : '·'}
            </span>
            <span className="code-tree__name">
              {marked(row.name, row.marks)}
              {row.kind === 'dir' && '/'}
            </span>
          </div>
        ))}
      </div>
    </div>
  );
}
