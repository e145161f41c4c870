// The six document counters as the settings page shows them, read one after another; a read that
// fails rejects.
import {
  getSalesDocumentCounterInfo,
  getStockDocumentCounterInfo,
  setNextSalesDocumentNumber,
  setNextStockDocumentNumber,
  type DocumentCounterInfo,
  type SalesDocumentKind,
  type StockDocumentKind,
} from "../../data/counters";

export type CounterKind = SalesDocumentKind | StockDocumentKind;

export type CounterInfos = Record<CounterKind, DocumentCounterInfo>;

export async function loadCounterInfos(): Promise<CounterInfos> {
  const sales = await getSalesDocumentCounterInfo();
  const ENT = await getStockDocumentCounterInfo("ENT");
  const SOR = await getStockDocumentCounterInfo("SOR");
  return { DEV: sales.devis, BC: sales.bc, BL: sales.bl, FC: sales.fc, ENT, SOR };
}

export function setNextDocumentNumber(kind: CounterKind, next: number): Promise<void> {
  return kind === "ENT" || kind === "SOR" ? setNextStockDocumentNumber(kind, next) : setNextSalesDocumentNumber(kind, next);
}
