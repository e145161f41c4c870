import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// One script bundle and one style sheet, as the host embeds them.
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
    // the bundle loads (ExcelJS, see ui/data/excel/requireExcelJS.cjs).
    commonjsOptions: { strictRequires: ["**/node_modules/exceljs/**"] },
    rollupOptions: {
      output: { inlineDynamicImports: true },
    },
  },
});
