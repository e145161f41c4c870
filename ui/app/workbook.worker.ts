// The workbook worker: the one script that builds every export's workbook off the page's thread.
import { serveWorkbooks } from "../data/excel/workbookWorker";
import { workbookRecipes } from "./workbookRecipes";

serveWorkbooks(self, workbookRecipes);
