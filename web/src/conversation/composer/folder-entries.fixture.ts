// Fake directory entries, as a drop hands them over, for folder tests.
import type { EntryLike } from './take';

export type Tree = { [name: string]: string | Uint8Array | Tree };

const as_file = (name: string, body: string | Uint8Array) => {
  const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : body;
  return new File([new Uint8Array(bytes)], name);
};

/** A folder entry whose reader answers in batches of `batch`, like the browser's. */
export function fake_folder(name: string, tree: Tree, batch = 100, onRead?: (path: string) => void, prefix = ''): EntryLike {
  return {
    name,
    isFile: false,
    isDirectory: true,
    createReader() {
      const children = Object.entries(tree).map(([child, body]): EntryLike => {
        const path = `${prefix}${child}`;
        if (typeof body === 'string' || body instanceof Uint8Array) {
          return {
            name: child,
            isFile: true,
            isDirectory: false,
            file(ok) {
              onRead?.(path);
              ok(as_file(child, body));
            },
          };
        }
        return fake_folder(child, body, batch, onRead, `${path}/`);
      });
      let at = 0;
      return {
        readEntries(ok) {
          const out = children.slice(at, at + batch);
          at += batch;
          queueMicrotask(() => ok(out));
        },
      };
    },
  };
}
