import { useState } from "react";
import { AccessModal } from "../access";
import { Sidebar } from "./Sidebar";
import { UpdateBanner } from "./UpdateBanner";
import { renderViewPage, type RenderViewPage, type SelectedClient } from "./viewPages";
import { FIRST_VIEW, type ViewId } from "./views";

export interface WorkspaceProps {
  // Version of an available update, shown in the banner until dismissed.
  updateVersion: string | null;
  renderPage?: RenderViewPage;
}

// The layout once unlocked: the sidebar, the access dialog, the update banner and the main area
// with the page of the current view. A view change mounts the new page from scratch; choosing
// the current view again changes nothing.
export function Workspace({ updateVersion, renderPage = renderViewPage }: WorkspaceProps) {
  const [currentView, setCurrentView] = useState<ViewId>(FIRST_VIEW);
  const [selectedClient, setSelectedClient] = useState<SelectedClient | null>(null);
  const [accessModalOpen, setAccessModalOpen] = useState(false);
  const [bannerDismissed, setBannerDismissed] = useState(false);

  const page = renderPage(currentView, {
    selectedClient,
    onViewFiche: (client) => {
      setSelectedClient(client);
      setCurrentView("fiche-client");
    },
    onBack: () => {
      setSelectedClient(null);
      setCurrentView("clients");
    },
  });

  return (
    <div className="flex h-screen overflow-hidden">
      <Sidebar
        currentView={currentView}
        onViewChange={setCurrentView}
        onOpenAccessModal={() => setAccessModalOpen(true)}
      />
      <AccessModal isOpen={accessModalOpen} onClose={() => setAccessModalOpen(false)} />
      <div className="flex min-w-0 flex-1 flex-col">
        {updateVersion && !bannerDismissed && (
          <UpdateBanner
            version={updateVersion}
            onOpenSettings={() => setCurrentView("parametres")}
            onDismiss={() => setBannerDismissed(true)}
          />
        )}
        <main key={currentView} className="flex-1 overflow-y-auto overflow-x-hidden bg-slate-50">
          {page}
        </main>
      </div>
    </div>
  );
}
