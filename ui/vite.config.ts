/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The build is embedded in the executable and served from memory under the shell's own
// origin, so every reference is relative and nothing is left for a development server.
export default defineConfig({
  base: './',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // The application icon stays a document of its own: the page and the window use it.
    assetsInlineLimit: (file: string) => (file.includes('app-icon') ? false : undefined),
    modulePreload: { polyfill: false },
    // The string tables, the bridge and the component kit are documents of their own, preloaded
    // by index.html; the demonstration back end stays a chunk that only a browser page loads.
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            { name: 'i18n', test: /\/src\/i18n\// },
            { name: 'backend', test: /\/src\/backend\/(?!demo\/)/ },
            { name: 'fluent', test: /\/node_modules\/(?!react\/|react-dom\/|scheduler\/)/ },
          ],
        },
      },
    },
    reportCompressedSize: false,
    sourcemap: false,
  },
  test: {
    environment: 'jsdom',
    // The Chromium walks under browser/ run with node's own test runner.
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
