// Workbooks are built off the page's thread, in the workbook worker, so that the page answers
// clicks, keys and scrolling while a large workbook is built. The page sends the name of a
// workbook and its input (a structured clone); the worker runs the builder of that name and
// answers the bytes, handed over without a copy. Both halves of that exchange live here: the page
// side (`buildWorkbook`) and the worker side (`serveWorkbooks`). The worker's one entry, which
// lists every builder, sits at the top of the front end (ui/app/workbook.worker.ts) and is handed
// to this module at start.

// A workbook the worker can build, known on the page by its name alone: the page never loads a
// builder (nor ExcelJS).
export interface WorkbookName<Input> {
  readonly name: string;
  // Carries the input's type only.
  readonly input?: Input;
}

export function workbookName<Input>(name: string): WorkbookName<Input> {
  return { name };
}

// A builder as the worker runs it, under its workbook's name.
export interface WorkbookRecipe {
  readonly name: string;
  build(input: unknown): Promise<Uint8Array>;
}

export function workbookRecipe<Input>(workbook: WorkbookName<Input>, build: (input: Input) => Promise<Uint8Array>): WorkbookRecipe {
  return { name: workbook.name, build: (input) => build(input as Input) };
}

// What builds a workbook by name: the worker on the page; in Node tests, the builders in the
// test's own thread (no worker exists there).
export type WorkbookBuilder = (name: string, input: unknown) => Promise<Uint8Array>;

interface WorkbookRequest {
  name: string;
  input: unknown;
}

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
  return builder(workbook.name, input);
}

// One worker per workbook, ended once it answers: ExcelJS and the workbook's memory go with it.
export function workerWorkbookBuilder(startWorker: () => Promise<Worker>): WorkbookBuilder {
  return async (name, input) => {
    const worker = await startWorker();
    return new Promise<Uint8Array>((resolve, reject) => {
      worker.onmessage = ({ data }: MessageEvent<WorkbookAnswer>) => {
        worker.terminate();
        if (data.ok) resolve(data.bytes);
        else reject(new Error(data.message));
      };
      // The worker's script could not be loaded or run.
      worker.onerror = (event) => {
        event.preventDefault();
        worker.terminate();
        console.error("Workbook worker failed:", event.message);
        reject(new Error("Le classeur Excel n'a pas pu être préparé."));
      };
      const request: WorkbookRequest = { name, input };
      worker.postMessage(request);
    });
  };
}

// The builders run where the caller runs (Node tests).
export function inThreadWorkbookBuilder(recipes: readonly WorkbookRecipe[]): WorkbookBuilder {
  return (name, input) => recipeNamed(recipes, name).build(input);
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

// The worker side: each request is built and answered with its bytes, or with the failure's
// message.
export function serveWorkbooks(scope: WorkerScope, recipes: readonly WorkbookRecipe[]): void {
  scope.onmessage = ({ data }) => {
    void (async () => {
      try {
        const bytes = await recipeNamed(recipes, data.name).build(data.input);
        scope.postMessage({ ok: true, bytes }, { transfer: [bytes.buffer] });
      } catch (failure) {
        console.error("Workbook build failed:", failure);
        const message = failure instanceof Error ? failure.message : String(failure);
        scope.postMessage({ ok: false, message });
      }
    })();
  };
}
