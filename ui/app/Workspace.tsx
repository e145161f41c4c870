import { useRef, useState } from "react";
import { AccessModal } from "../access";
import { Sidebar } from "./Sidebar";
import { UpdateBanner } from "./UpdateBanner";
import { PAGE_LOADING, preloadViewPage, renderViewPage, type PreloadViewPage, type RenderViewPage, type SelectedClient, type ViewNavigation } from "./viewPages";
import { FIRST_VIEW, VIEW_TITLES, type ViewId } from "./views";

export interface WorkspaceProps {
  // Version of an available update, shown in the banner until dismissed.
  updateVersion: string | null;
  renderPage?: RenderViewPage;
  // By default the scripts of the default pages; none for other pages.
  preloadPage?: PreloadViewPage;
}

const NOTHING_TO_LOAD: PreloadViewPage = () => null;

// The layout once unlocked: the sidebar, the access dialog, the update banner and the main area
// with the page of the current view. A view change mounts the new page from scratch; choosing
// the current view again changes nothing. A page whose script is not loaded yet has the main area
// show the waiting text until it is, and then draws at once: React would otherwise hold a page
// back until 300 ms after its waiting text.
export function Workspace({ updateVersion, renderPage = renderViewPage, preloadPage }: WorkspaceProps) {
  const preload = preloadPage ?? (renderPage === renderViewPage ? preloadViewPage : NOTHING_TO_LOAD);
  const [shown, setShown] = useState<{ view: ViewId; client: SelectedClient | null; loading: boolean }>({
    view: FIRST_VIEW,
    client: null,
    loading: false,
  });
  const [accessModalOpen, setAccessModalOpen] = useState(false);
  const [bannerDismissed, setBannerDismissed] = useState(false);
  // The latest view asked for: a script that arrives after a later choice shows nothing.
  const asked = useRef(0);

  const navigationFor = (client: SelectedClient | null): ViewNavigation => ({
    selectedClient: client,
    onViewFiche: (next) => show("fiche-client", next),
    onBack: () => show("clients", null),
  });

  function show(view: ViewId, client: SelectedClient | null = shown.client) {
    const ticket = ++asked.current;
    const loading = preload(view, navigationFor(client));
    if (!loading) {
      setShown({ view, client, loading: false });
      return;
    }
    setShown({ view, client, loading: true });
    // A script that fails to load is the page's own loss, which its render then tells.
    void loading
      .catch(() => undefined)
      .then(() => {
        if (asked.current === ticket) setShown({ view, client, loading: false });
      });
  }

  const page = shown.loading ? PAGE_LOADING : renderPage(shown.view, navigationFor(shown.client));

  return (
    <div className="flex h-screen overflow-hidden">
      <Sidebar
        currentView={shown.view}
        onViewChange={(view) => {
          if (view !== shown.view) show(view);
        }}
        onOpenAccessModal={() => setAccessModalOpen(true)}
      />
      <AccessModal isOpen={accessModalOpen} onClose={() => setAccessModalOpen(false)} />
      <div className="flex min-w-0 flex-1 flex-col">
        {updateVersion && !bannerDismissed && (
          <UpdateBanner
            version={updateVersion}
            onOpenSettings={() => {
              if (shown.view !== "parametres") show("parametres");
            }}
            onDismiss={() => setBannerDismissed(true)}
          />
        )}
        {/* Focusable, so that the keyboard scrolls a page that holds no control. */}
        <main
          key={shown.view}
          tabIndex={0}
          aria-label={VIEW_TITLES[shown.view]}
          className="flex-1 overflow-y-auto overflow-x-hidden bg-slate-50 focus-visible:outline focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring"
        >
          {page}
        </main>
      </div>
    </div>
  );
}
