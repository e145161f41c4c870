// Shared set-up of the front-end tests: screens answer through the real host, which can be slow
// on a loaded machine, so the testing library waits up to 15 s for what a screen shows.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 15000 });
