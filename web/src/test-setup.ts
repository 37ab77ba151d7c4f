import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

// CI runs these beside the browser suites on two cores, where a first render can take
// seconds; the default one-second wait of findBy and waitFor failed there.
configure({ asyncUtilTimeout: 10_000 });

// The VM pool runs a worker's files one after another in one window and module registry: each file
// starts as a page of its own would, with the app's modules evaluated afresh, no storage and no hash.
vi.resetModules();
localStorage.clear();
sessionStorage.clear();
history.replaceState(null, '', '/');
document.body.replaceChildren();

// Vitest runs without globals, so Testing Library cannot register its own cleanup.
afterEach(() => {
  cleanup();
});

// The page fetches the code colouring and the Markdown library on first use; the component tests
// start with them there (imported after the reset, so the file's own imports get these instances).
const [{ load_colouring }, { markdown_library }] = await Promise.all([
  import('./conversation/renderers/highlight'),
  import('./conversation/renderers/markdown-lexer'),
]);
await Promise.all([load_colouring(), markdown_library.load()]);
