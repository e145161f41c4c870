import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles.css";
import { AccessProvider } from "../access";
import { registerShippedFont } from "../kit/shippedFont";
import { App } from "./App";
import { installServiceHooks } from "./startServices";

registerShippedFont();
installServiceHooks();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AccessProvider>
      <App />
    </AccessProvider>
  </StrictMode>,
);
