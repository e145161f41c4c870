// Generates (or reuses) the busy shop's folder of BENCH_YEARS years (default 1), prints what it
// holds, and makes one start on it: the file check must pass and the dashboard match its sums.
// Run: bench/run.sh busyShop
import { rmSync } from "node:fs";
import { busyShop, checkShopStart } from "./support/busyShop";

const years = Number(process.env.BENCH_YEARS ?? 1);
const shop = busyShop(years);
console.log(`busy shop, ${years} year(s):`, shop.counts, `biggest client: ${shop.bigClient}`);
checkShopStart(shop);
console.log("file check passed, dashboard figures match:", JSON.stringify(shop.sums));
rmSync(shop.home, { recursive: true, force: true });
