// A test page on the host's origin: the reports page over the real main database, with a way for
// the journey to run a statement (the host answers only the newest page).
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { getDatabase } from "../../../ui/data/handles";
import { initDatabase } from "../../../ui/data/init";
import { ReportsPage } from "../../../ui/reports/screens/reports/ReportsPage";

(window as unknown as { execute: (sql: string) => Promise<unknown> }).execute = (sql) => getDatabase().execute(sql);

void initDatabase().then(() => createRoot(document.getElementById("root")!).render(<ReportsPage />));
