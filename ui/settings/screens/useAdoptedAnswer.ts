// Hands each new answer of a read to the page's edited state, in the render that brings it (an
// effect would run after that render, which would show the state before the answer for a moment).
import { useState } from "react";

export function useAdoptedAnswer<T>(answer: T | null, adopt: (answer: T) => void): void {
  const [adopted, setAdopted] = useState<T | null>(null);
  if (answer !== null && answer !== adopted) {
    setAdopted(answer);
    adopt(answer);
  }
}
