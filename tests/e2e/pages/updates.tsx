// A test page holding the settings page's update section alone, in the real style sheet, until the
// journey can open it from the settings page itself.
import { createRoot } from "react-dom/client";
import "../../../ui/styles.css";
import { UpdateSection } from "../../../ui/settings/screens/UpdateSection";

createRoot(document.getElementById("root")!).render(<UpdateSection />);
