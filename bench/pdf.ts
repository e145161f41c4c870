// PDF conversion figures: our print_html_to_pdf (bench/pdf_convert.cpp) against the plain
// `chromium --headless --print-to-pdf` on the same two-page invoice, alternating, in one run.
// Reports the median of ours / (plain + the 500 ms settle pause); goal <= 1.1.
// Run: bench/run.sh pdf
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { performance } from "node:perf_hooks";
import { median } from "./support/stats";

const RUNS = 7;
const PAUSE_MS = 500;

function invoiceHtml(): string {
  const rows = Array.from(
    { length: 45 },
    (_, i) =>
      `<tr><td>ART-${String(i + 1).padStart(4, "0")}</td><td>Article n° ${i + 1} — qualité supérieure</td>` +
      `<td>${i + 1}</td><td>12,500</td><td>${((i + 1) * 12.5).toFixed(3)}</td></tr>`,
  ).join("");
  return `<!DOCTYPE html><html lang="fr"><head><meta charset="UTF-8"><style>
@page { size: A4 portrait; margin: 3mm; } body { font-family: sans-serif; margin: 8mm; }
h1 { background: #1d4ed8; color: white; padding: 4mm; } table { width: 100%; border-collapse: collapse; }
td { border: 1px solid #94a3b8; padding: 2.5mm; } tr:nth-child(even) { background: #eff6ff; }
</style></head><body><h1>Facture N° FAC-2024-0017</h1><p>Client : Société Générale de Tunis</p>
<table>${rows}</table><p>Arrêtée la présente facture à la somme de cinq cent soixante-deux dinars.</p></body></html>`;
}

const root = resolve(__dirname, "..");
execFileSync("cmake", ["--build", join(root, "build"), "--target", "pdf_convert"], { stdio: "ignore" });
const convert = join(root, "build", "pdf_convert");

const dir = mkdtempSync(join(tmpdir(), "velmora-bench-pdf-"));
const input = join(dir, "facture.html");
writeFileSync(input, invoiceHtml());
const plainArgs = ["--headless", "--disable-gpu", `--print-to-pdf=${join(dir, "plain.pdf")}`, "--no-pdf-header-footer", "--password-store=basic"];
if (process.getuid?.() === 0) plainArgs.push("--no-sandbox");
plainArgs.push(`file://${input}`);

const ours: number[] = [];
const plain: number[] = [];
const ratios: number[] = [];
for (let i = 0; i < RUNS; i++) {
  const oursStarted = performance.now();
  execFileSync(convert, [input, join(dir, "ours.pdf")], { stdio: ["ignore", "pipe", "inherit"] });
  const oursMs = performance.now() - oursStarted;
  const plainStarted = performance.now();
  execFileSync("/usr/bin/chromium", plainArgs, { stdio: "ignore" });
  const plainMs = performance.now() - plainStarted;
  ours.push(oursMs);
  plain.push(plainMs);
  ratios.push(oursMs / (plainMs + PAUSE_MS));
}
const pages = execFileSync("/usr/bin/pdfinfo", [join(dir, "ours.pdf")]).toString().match(/Pages:\s+(\d+)/)?.[1];
rmSync(dir, { recursive: true, force: true });

console.log(`pages of the invoice: ${pages}`);
console.log(`print_html_to_pdf, median: ${median(ours).toFixed(0)} ms`);
console.log(`chromium --headless --print-to-pdf, median: ${median(plain).toFixed(0)} ms`);
console.log(`ratio ours / (plain + ${PAUSE_MS} ms), median: ${median(ratios).toFixed(2)} (goal <= 1.1)`);
