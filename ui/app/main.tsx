import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles.css";
import { AccessProvider } from "../access";
import { App } from "./App";
import { installServiceHooks } from "./startServices";

installServiceHooks();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AccessProvider>
      <App />
    </AccessProvider>
  </StrictMode>,
);
