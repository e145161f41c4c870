import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles.css";
import { AccessProvider } from "../access";
import { App } from "./App";
// Registers the credit-note hooks that expense changes and deletions call.
import "../sales/services/creditNoteRefunds";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AccessProvider>
      <App />
    </AccessProvider>
  </StrictMode>,
);
