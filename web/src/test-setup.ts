import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import { load_colouring } from './conversation/renderers/highlight';
import { markdown_library } from './conversation/renderers/markdown-lexer';

// CI runs these beside the browser suites on two cores, where a first render can take
// seconds; the default one-second wait of findBy and waitFor failed there.
configure({ asyncUtilTimeout: 10_000 });

// Vitest runs without globals, so Testing Library cannot register its own cleanup.
afterEach(() => {
  cleanup();
});

// The page fetches the code colouring and the Markdown library on first use; the component tests start with them there.
await Promise.all([load_colouring(), markdown_library.load()]);
