// Workbooks are built off the page's thread, in the workbook worker, so that the page answers
// clicks, keys and scrolling while a large workbook is built. The page sends the name of a
// workbook and its input; the worker runs the builder of that name and answers the bytes, handed
// over without a copy. The input's long list (a report's rows, a statement's lines) goes in
// slices, one message each with the page free between them: copying 50,000 rows into the worker
// in one message would hold the page for a quarter of a second. A slice goes as JSON text, which
// the window's engine writes and copies several times faster than it clones the objects; the rows
// hold only texts, numbers and nulls. Both halves of that exchange live here: the page side
// (`buildWorkbook`) and the worker side (`serveWorkbooks`). The worker's one entry, which lists
// every builder, sits at the top of the front end (ui/app/workbook.worker.ts) and is handed to
// this module at start.

// Rows per message to the worker.
const SLICE = 2_000;

// A workbook the worker can build, known on the page by its name and by the long list of its
// input: the page never loads a builder (nor ExcelJS).
export interface WorkbookName<Input> {
  readonly name: string;
  rowsOf(input: Input): readonly unknown[];
  withRows(input: Input, rows: unknown[]): Input;
}

export function workbookName<Input, Row>(
  name: string,
  rowsOf: (input: Input) => readonly Row[],
  withRows: (input: Input, rows: Row[]) => Input,
): WorkbookName<Input> {
  return { name, rowsOf, withRows: (input, rows) => withRows(input, rows as Row[]) };
}

// A builder as the worker runs it, under its workbook's name, with the input rebuilt from the
// slices of its list.
export interface WorkbookRecipe {
  readonly name: string;
  build(input: unknown, rows: unknown[]): Promise<Uint8Array>;
}

export function workbookRecipe<Input>(workbook: WorkbookName<Input>, build: (input: Input) => Promise<Uint8Array>): WorkbookRecipe {
  return { name: workbook.name, build: (input, rows) => build(workbook.withRows(input as Input, rows)) };
}

// What builds a workbook: the worker on the page; in Node tests, the builders in the test's own
// thread (no worker exists there).
export type WorkbookBuilder = <Input>(workbook: WorkbookName<Input>, input: Input) => Promise<Uint8Array>;

// To the worker: the rows in slices (JSON text), then the input without them and the builder's name.
type WorkbookRequest = { rows: string } | { name: string; input: unknown };

type WorkbookAnswer = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

let builder: WorkbookBuilder | undefined;

// Installed once at start (ui/app/startServices.ts).
export function setWorkbookBuilder(next: WorkbookBuilder): void {
  builder = next;
}

// The bytes of the .xlsx file. A failure of the builder rejects with its message, as it would
// have on the page.
export function buildWorkbook<Input>(workbook: WorkbookName<Input>, input: Input): Promise<Uint8Array> {
  if (!builder) return Promise.reject(new Error("no workbook builder installed"));
  return builder(workbook, input);
}

// Lets the page take its events between two slices.
const pageTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// One worker per workbook, ended once it answers: ExcelJS and the workbook's memory go with it.
export function workerWorkbookBuilder(startWorker: () => Promise<Worker>): WorkbookBuilder {
  return async (workbook, input) => {
    const worker = await startWorker();
    const answered = new Promise<Uint8Array>((resolve, reject) => {
      worker.onmessage = ({ data }: MessageEvent<WorkbookAnswer>) => {
        if (data.ok) resolve(data.bytes);
        else reject(new Error(data.message));
      };
      // The worker's script could not be loaded or run.
      worker.onerror = (event) => {
        event.preventDefault();
        console.error("Workbook worker failed:", event.message);
        reject(new Error("Le classeur Excel n'a pas pu être préparé."));
      };
    });
    // A failure while the slices go is met by the wait below.
    answered.catch(() => undefined);
    try {
      const rows = workbook.rowsOf(input);
      for (let start = 0; start < rows.length; start += SLICE) {
        worker.postMessage({ rows: JSON.stringify(rows.slice(start, start + SLICE)) } satisfies WorkbookRequest);
        await pageTurn();
      }
      worker.postMessage({ name: workbook.name, input: workbook.withRows(input, []) } satisfies WorkbookRequest);
      return await answered;
    } finally {
      worker.terminate();
    }
  };
}

// The builders run where the caller runs (Node tests), on the input as the worker rebuilds it.
export function inThreadWorkbookBuilder(recipes: readonly WorkbookRecipe[]): WorkbookBuilder {
  return (workbook, input) => recipeNamed(recipes, workbook.name).build(workbook.withRows(input, []), [...workbook.rowsOf(input)]);
}

function recipeNamed(recipes: readonly WorkbookRecipe[], name: string): WorkbookRecipe {
  const recipe = recipes.find((candidate) => candidate.name === name);
  if (!recipe) throw new Error(`unknown workbook: ${name}`);
  return recipe;
}

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkbookRequest>) => void) | null;
  postMessage(message: WorkbookAnswer, options?: StructuredSerializeOptions): void;
}

// The worker side: the slices of rows are kept until the request that names the builder, which
// is built and answered with its bytes, or with the failure's message.
export function serveWorkbooks(scope: WorkerScope, recipes: readonly WorkbookRecipe[]): void {
  const rows: unknown[] = [];
  scope.onmessage = ({ data }) => {
    if ("rows" in data) {
      for (const row of JSON.parse(data.rows) as unknown[]) rows.push(row);
      return;
    }
    void (async () => {
      try {
        const bytes = await recipeNamed(recipes, data.name).build(data.input, rows);
        scope.postMessage({ ok: true, bytes }, { transfer: [bytes.buffer] });
      } catch (failure) {
        console.error("Workbook build failed:", failure);
        const message = failure instanceof Error ? failure.message : String(failure);
        scope.postMessage({ ok: false, message });
      }
    })();
  };
}
