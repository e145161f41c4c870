// The withholding declaration of an invoice paid in 120 payments over 12 months, in browser mode:
// validation plus preview per settings change (goal < 20 ms), and the generation of the 12 files
// with the reference counter and the writes through the host (goal < 500 ms).
// Run: bench/run.sh withholding
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startHost } from "../tests/support/host";
import { upsertCompanySetting } from "../ui/data/companySettings";
import { initDatabase } from "../ui/data/init";
import { chooseFolderDestination } from "../ui/host/dialog";
import { writeDeclarationFiles } from "../ui/purchasing/withholding/declarationFiles";
import { generateWithholdingDeclarations } from "../ui/purchasing/withholding/generateDeclarations";
import { addPaidInvoice, addSupplier } from "../ui/purchasing/withholding/testing/seed";
import { defaultWithholdingConfig } from "../ui/purchasing/withholding/withholdingComputation";
import { loadWithholdingContext } from "../ui/purchasing/withholding/withholdingContext";
import { previewWithholdingMonths, validateWithholdingDeclaration } from "../ui/purchasing/withholding/withholdingValidation";

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const folder = mkdtempSync(join(tmpdir(), "velmora-bench-rs-"));
const script = join(folder, "dialogs.json");
const host = await startHost({ env: { VELMORA_DIALOG_SCRIPT: script } });
try {
  const db = await initDatabase();
  await upsertCompanySetting("tax_id", "1234567A", db);
  const supplierId = await addSupplier(db, { societe: "Sté Nour", type_identifiant: "1", identifiant: "7654321B", address: "Tunis", portable: "98000000" });
  const paid: [string, number][] = Array.from({ length: 120 }, (_, i) => [`2024-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`, 119 + (i % 7) * 0.125]);
  const total = paid.reduce((sum, [, amount]) => sum + amount, 0);
  const invoiceId = await addPaidInvoice(db, supplierId, { number: "FF-BENCH", date: "2024-01-01", subtotal: total / 1.19, tva: total - total / 1.19, total, tvaRate: 0.19 }, paid);
  const context = await loadWithholdingContext(invoiceId);

  const settings = ["RS7_000001", "RS1_000002", "RS9_000001", "RS2_000002"].map((code, i) => ({
    ...defaultWithholdingConfig(),
    code,
    tauxRS: 1.5 + i,
    retenueTVA: i % 2 ? ("RSTVA25" as const) : ("none" as const),
  }));
  const changeTimes: number[] = [];
  for (let run = 0; run < 200; run++) {
    const config = settings[run % settings.length];
    const started = performance.now();
    validateWithholdingDeclaration(context, config);
    previewWithholdingMonths(context, config);
    changeTimes.push(performance.now() - started);
  }
  console.log(`validation + preview, 120 payments: median ${median(changeTimes).toFixed(2)} ms, max ${Math.max(...changeTimes).toFixed(2)} ms (goal < 20 ms)`);

  const config = { ...defaultWithholdingConfig(), code: "RS1_000002", tauxRS: 5 };
  const generateTimes: number[] = [];
  for (let run = 0; run < 5; run++) {
    // The host admits writes only below a folder picked in its dialog, as in the product.
    const out = join(folder, `run-${run}`);
    mkdirSync(out);
    writeFileSync(script, JSON.stringify([{ dialog: "open", answer: out }]));
    const destination = await chooseFolderDestination("Dossier");
    const started = performance.now();
    const declarations = await generateWithholdingDeclarations(context, config);
    await writeDeclarationFiles(destination!, declarations);
    generateTimes.push(performance.now() - started);
    if (readdirSync(out).length !== 12) throw new Error(`expected 12 files in ${out}`);
  }
  console.log(`generation of 12 files: median ${median(generateTimes).toFixed(0)} ms (goal < 500 ms)`);
} finally {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
}
