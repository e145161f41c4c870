export interface UpdateBannerProps {
  version: string;
  onOpenSettings: () => void;
  onDismiss: () => void;
}

export function UpdateBanner({ version, onOpenSettings, onDismiss }: UpdateBannerProps) {
  return (
    <div role="status" className="flex w-full items-center gap-3 border-b border-amber-300 bg-amber-50 px-4 py-2 text-sm text-amber-900">
      <span aria-hidden="true">🆕</span>
      <span className="flex-1">
        Nouvelle version <strong>{version}</strong> disponible.
      </span>
      <button
        type="button"
        className="rounded-md bg-amber-700 px-3 py-1 text-white hover:bg-amber-800"
        onClick={onOpenSettings}
      >
        Voir dans Paramètres
      </button>
      <button type="button" aria-label="Fermer" className="px-2 text-lg leading-none hover:text-amber-700" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
