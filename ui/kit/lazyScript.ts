// A component exported as `name` by a module of its own, loaded through `loadScript` on its first
// render (inside a Suspense boundary); it keeps that component's props. `preload` fetches the
// module ahead, so that a later first render finds it loaded.
import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import { loadScript } from "../host/invoke";

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- any component's props
export function lazyScript<Module extends Record<Name, ComponentType<any>>, Name extends keyof Module>(
  load: () => Promise<Module>,
  name: Name,
): LazyExoticComponent<Module[Name]> & { preload: () => Promise<unknown> } {
  return Object.assign(lazy(() => loadScript(async () => ({ default: (await load())[name] }))), { preload: load });
}
