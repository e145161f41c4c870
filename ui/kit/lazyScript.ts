// A component exported as `name` by a module of its own, loaded through `loadScript` on its first
// render (inside a Suspense boundary); it keeps that component's props. `preload` fetches the
// module ahead, so that a later first render finds it loaded: that render then draws the component
// in the same pass, without suspending (React waits at least 300 ms after a fallback before it
// reveals what replaces it).
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { loadScript } from "../host/invoke";

export interface LazyScript {
  preload: () => Promise<unknown>;
  // Whether the module is loaded, so that the next first render does not suspend.
  isLoaded: () => boolean;
}

// A thenable that hands its value at once: React's lazy takes a value handed during `then` as
// loaded, where a promise would hand it only in a later microtask, after the render suspended.
function handedAtOnce<T>(value: T): PromiseLike<T> {
  return {
    then: <A = T, B = never>(onFulfilled?: ((value: T) => A | PromiseLike<A>) | null): PromiseLike<A | B> =>
      Promise.resolve(onFulfilled ? onFulfilled(value) : (value as unknown as A)),
  };
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- any component's props
export function lazyScript<Module extends Record<Name, ComponentType<any>>, Name extends keyof Module>(
  load: () => Promise<Module>,
  name: Name,
): LazyExoticComponent<Module[Name]> & LazyScript {
  let loaded: Module | undefined;
  const preload = async () => {
    loaded = await load();
    return loaded;
  };
  const component = lazy(
    () =>
      (loaded
        ? handedAtOnce({ default: loaded[name] })
        : loadScript(async () => ({ default: (await preload())[name] }))) as Promise<{ default: Module[Name] }>,
  );
  return Object.assign(component, { preload, isLoaded: () => loaded !== undefined });
}
