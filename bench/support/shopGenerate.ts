// Run by busyShop (bench/support/busyShop.ts) in a process of its own: generates the busy shop of
// BENCH_SHOP_YEARS years in the folder BENCH_SHOP_HOME and stamps it with its sums.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { generate } from "./busyShop";

const home = process.env.BENCH_SHOP_HOME;
const years = Number(process.env.BENCH_SHOP_YEARS);
if (!home || !Number.isFinite(years)) throw new Error("BENCH_SHOP_HOME and BENCH_SHOP_YEARS are needed");
writeFileSync(join(home, "busy-shop.json"), JSON.stringify(await generate(home, years)));
