// A test page on the host's origin: the whole application (lock screen, sidebar, pages) over the
// real databases, with the shared checks.
import { App } from "../../../ui/app/App";
import { mountTestPage } from "./testPageRoot";

mountTestPage(<App />);
