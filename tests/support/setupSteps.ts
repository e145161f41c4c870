// The steps that bring a test's host, browser and page up, each with a bound that a loaded machine
// meets (at load ≈ 10 on 8 cores: the host 0.6 s, Chromium 1.1 s, the whole application bundled as a
// test page 21 s, a page loaded 3 s and rendered over the data layer 7 s, the unlock 2 s). A step
// that fails or outlasts its bound says which step it was, which the runner's own time-out of the
// hook or test would not.
export const SETUP_BOUNDS = {
  "host start": 20_000,
  "browser start": 60_000,
  "page bundle": 180_000,
  "first page": 60_000,
  "test page": 60_000,
  unlock: 60_000,
} as const;

export type SetupStep = keyof typeof SETUP_BOUNDS;

// What a journey's hooks and tests may spend in set-up steps, every step one after another.
export const SETUP_BOUNDS_TOTAL = Object.values(SETUP_BOUNDS).reduce((sum, bound) => sum + bound, 0);

class SetupStepError extends Error {}

// Runs `work` as `step`, handing it the step's bound for the time-outs of its own waits. Refuses,
// naming the step, when the work fails or is not done within the bound; `context` adds what the
// step saw (the host's error output, the page's errors).
export async function setupStep<T>(step: SetupStep, work: (bound: number) => Promise<T>, context?: () => string): Promise<T> {
  const bound = SETUP_BOUNDS[step];
  const seen = () => {
    const text = context?.() ?? "";
    return text === "" ? "" : `; ${text}`;
  };
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => reject(new SetupStepError(`set-up step "${step}" not done within ${bound / 1000} s${seen()}`)), bound);
  });
  try {
    return await Promise.race([work(bound), expired]);
  } catch (error) {
    if (error instanceof SetupStepError) throw error;
    const message = error instanceof Error ? error.message : String(error);
    throw new SetupStepError(`set-up step "${step}" failed: ${message}${seen()}`, { cause: error });
  } finally {
    clearTimeout(timer);
  }
}

// A page's errors collected so far, as the context of a step's message.
export function pageErrors(errors: string[]): string {
  return errors.length === 0 ? "" : `the page's errors: ${errors.join(" | ")}`;
}
