import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The workbook worker is one classic script, ExcelJS inside: the window's engine starts no worker
// from the application's own scheme nor from a blob: address, only from a data: address, where the
// worker can load nothing more (ui/app/startWorkbookWorker.ts).
export const WORKER_BUILD = { format: "iife" as const, rollupOptions: { output: { inlineDynamicImports: true } } };

// The start-up script, one script per page and per heavy library (loaded on first use), and one
// style sheet; the host embeds every file of the build.
export default defineConfig({
  root: "ui",
  publicDir: "public",
  plugins: [react()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    modulePreload: false,
    chunkSizeWarningLimit: 8000,
    // A library required from inside a function runs when that function first calls it, not when
    // its script loads (ExcelJS, see ui/data/excel/requireExcelJS.cjs).
    commonjsOptions: { strictRequires: ["**/node_modules/exceljs/**"] },
  },
  worker: WORKER_BUILD,
});
