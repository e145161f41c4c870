// Node has no web worker: tests and benchmarks there build the exports' workbooks with the same
// builders in their own thread. The worker itself is exercised in Chromium (tests/e2e).
import { inThreadWorkbookBuilder, setWorkbookBuilder } from "../../data/excel/workbookWorker";
import { workbookRecipes } from "../workbookRecipes";

export function buildWorkbooksInThread(): void {
  setWorkbookBuilder(inThreadWorkbookBuilder(workbookRecipes));
}
