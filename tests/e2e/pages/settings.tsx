// A test page on the host's origin: the settings page over the real databases, with a button that
// leaves the page and one that comes back to it.
import { useState } from "react";
import { SettingsPage } from "../../../ui/settings/screens/SettingsPage";
import { mountTestPage } from "./testPageRoot";

function SettingsTestPage() {
  const [shown, setShown] = useState(true);
  return (
    <>
      <button id="leave" onClick={() => setShown(false)}>
        Quitter
      </button>
      <button id="return" onClick={() => setShown(true)}>
        Revenir
      </button>
      {shown ? <SettingsPage /> : null}
    </>
  );
}

mountTestPage(<SettingsTestPage />, { accessButtons: true });
