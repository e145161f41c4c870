import { VIEW_TITLES, type ViewId } from "./views";

// The page of a view whose screens are not part of the application yet: its title only.
export function ViewPlaceholder({ view }: { view: ViewId }) {
  return (
    <div className="p-8">
      <h1 className="text-3xl font-bold text-slate-900">{VIEW_TITLES[view]}</h1>
    </div>
  );
}
