/// <reference types="vitest/config" />
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The shell embeds everything under dist/ at the repository root; every file
// below assets/ carries an 8-character content hash so a changed file gets a
// new key in the asset table.
const hashed = 'assets/[name]-[hash:8]';

// The .ts tests that need a document, storage or DOM events; every .tsx test
// renders and runs in jsdom as well. A new .ts test failing with "document is
// not defined" (or localStorage, KeyboardEvent, DOMParser) belongs here.
const dom_tests = [
  'src/conversation/input/keybindings.test.ts',
  'src/conversation/vim/use-vim-prompt.test.ts',
  'src/desktop/last-state.test.ts',
  'src/desktop/preview.test.ts',
  'src/desktop/shell.test.ts',
  'src/desktop/task-files.test.ts',
  'src/desktop/windows.test.ts',
  'src/frame/app/global-keys.test.ts',
  'src/frame/app/tab.test.ts',
  'src/frame/chrome/prefs.test.ts',
  'src/ui/theme/prefs.test.ts',
  'src/ui/key-focus-ring.test.ts',
  'src/pets/motion/world-reader.test.ts',
  'src/screens/design/design-preview.test.ts',
  'src/screens/review/review-model.test.ts',
  'src/settings/setup/setup-progress.test.ts',
];

export default defineConfig({
  base: '/',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // Fonts are always files of their own: a font inlined as a data URL is
    // fetched with the stylesheet at every boot, even when no character of its
    // range is ever drawn. Other small assets keep Vite's 4 KiB limit.
    assetsInlineLimit: (file: string) => (/\.woff2?$/.test(file) ? false : undefined),
    rolldownOptions: {
      output: {
        entryFileNames: `${hashed}.js`,
        chunkFileNames: `${hashed}.js`,
        assetFileNames: `${hashed}[extname]`,
      },
    },
  },
  test: {
    // A busy machine (CI runs every suite at once) stretches the slower component tests.
    testTimeout: 20000,
    // Each node file in a fresh module graph (isolate; the VM pool below has its own rule). Forked
    // processes for jsdom: jsdom loading its ES modules in a worker thread crashes Node 20.
    pool: 'forks',
    isolate: true,
    // Plain logic runs in Node; only what needs a document pays for jsdom.
    projects: [
      {
        extends: true,
        // A worker thread per file costs less than a process per file.
        test: { name: 'node', environment: 'node', pool: 'threads', include: ['src/**/*.test.ts'], exclude: dom_tests },
      },
      {
        extends: true,
        test: {
          name: 'dom',
          environment: 'jsdom',
          // A worker imports jsdom once for all its files (the import alone took two seconds of CPU
          // per file) and runs them in one window: the setup file gives each file fresh app modules,
          // storage and location.
          pool: 'vmForks',
          include: ['src/**/*.test.tsx', ...dom_tests],
          setupFiles: ['src/test-setup.ts'],
        },
      },
    ],
  },
});
