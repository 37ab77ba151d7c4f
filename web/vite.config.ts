/// <reference types="vitest/config" />
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The shell embeds everything under dist/ at the repository root; every file
// below assets/ carries an 8-character content hash so a changed file gets a
// new key in the asset table.
const hashed = 'assets/[name]-[hash:8]';

export default defineConfig({
  base: '/',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // Vite's default limit, kept on purpose: the few font subsets under 4 KiB
    // (Geist Mono's Cyrillic extended, and the .woff2 of its symbol and
    // Vietnamese ranges) travel inside the stylesheet as data URLs, every
    // other font is its own file. The shell's policy allows "font-src 'self' data:".
    assetsInlineLimit: 4096,
    rolldownOptions: {
      output: {
        entryFileNames: `${hashed}.js`,
        chunkFileNames: `${hashed}.js`,
        assetFileNames: `${hashed}[extname]`,
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test-setup.ts'],
    // A busy machine (CI runs every suite at once) stretches the slower component tests.
    testTimeout: 20000,
  },
});
