// What the page shows in place of the whole application once it can no longer reach the host
// (ui/host/invoke.ts): another tab took the application over, the address lacks this run's token,
// or the program behind the page has stopped.
import { Button } from "../kit";
import type { SessionLoss } from "../host/invoke";

// What a stop of the program, or of the window's display, leaves of the books: the start of a
// sentence, which each screen ends in its own way.
export const KEPT_AFTER_STOP =
  "Ce qui a été enregistré avant l'arrêt est conservé. Une opération en cours à ce moment-là peut ne pas avoir été enregistrée : vérifiez-la";

const TEXTS: Record<SessionLoss, { title: string; lines: string[] }> = {
  superseded: {
    title: "L'application est ouverte dans un autre onglet",
    lines: [
      "Velmora a été ouvert dans un autre onglet ou une autre fenêtre du navigateur, qui l'utilise maintenant. " +
        "Cet onglet s'est arrêté, pour que deux pages ne modifient jamais les mêmes données en même temps.",
      "Tout ce qui a été enregistré est conservé ; une opération qui n'était pas terminée ici a été annulée en entier.",
      "Pour continuer ici, reprenez l'application dans cet onglet : l'autre s'arrêtera à son tour.",
    ],
  },
  address: {
    title: "Ouvrez l'adresse complète de l'application",
    lines: [
      "Cette adresse ne donne pas accès à Velmora : il lui manque le code d'accès de ce démarrage, ou elle date d'un démarrage précédent.",
      "Ouvrez l'adresse complète affichée au démarrage de l'application, qui se termine par « #token= » suivi d'un code. " +
        "Elle change à chaque démarrage.",
    ],
  },
  stopped: {
    title: "L'application ne répond plus",
    lines: [
      "Le programme Velmora qui faisait fonctionner cette page s'est arrêté : cette page ne peut plus ni lire ni enregistrer de données.",
      `${KEPT_AFTER_STOP} une fois l'application redémarrée.`,
      "Démarrez l'application à nouveau, puis ouvrez l'adresse complète qu'elle affiche au démarrage.",
    ],
  },
};

export function SessionLossPage({ loss }: { loss: SessionLoss }) {
  const { title, lines } = TEXTS[loss];
  return (
    <div className="flex min-h-screen items-center justify-center p-4">
      <div className="max-w-xl space-y-3 text-center">
        <h1 className="text-2xl font-semibold">{title}</h1>
        {lines.map((line) => (
          <p key={line} className="text-muted-foreground">
            {line}
          </p>
        ))}
        {loss === "superseded" ? (
          // A new page load opens a new session, which takes over from the other tab.
          <Button className="mt-2" onClick={() => window.location.reload()}>
            Utiliser l&apos;application dans cet onglet
          </Button>
        ) : null}
      </div>
    </div>
  );
}
