// A test page on the host's origin: the start-up lock over the real main database.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { Database } from "../../../ui/data/database";
import { MAIN_DATABASE_PATH, setDatabase } from "../../../ui/data/handles";
import { AppLockScreen } from "../../../ui/access/AppLockScreen";

function LockPage() {
  const [unlocked, setUnlocked] = useState(false);
  return unlocked ? <p data-testid="unlocked">Déverrouillé</p> : <AppLockScreen onUnlocked={() => setUnlocked(true)} />;
}

Database.load(MAIN_DATABASE_PATH).then((db) => {
  setDatabase(db);
  createRoot(document.getElementById("root")!).render(<LockPage />);
});
