import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

// The floors of the front end (ui/) and what each may import; tests and testing fixtures aside.
// The ground imports no domain, and its folders depend one way too, each importing only those
// before it: host < data < kit < access. The domains depend one way, each importing only those
// before it; a domain's services import no screens. Printing and mail sit above every domain's
// services and below every domain's screens; reports and dashboard above them all; app, at the
// top, imports anything and nothing imports it.
const ground = ["host", "data", "kit", "access"];
const domains = ["articles", "clients", "treasury", "sales", "purchasing", "staff", "settings"];
const tops = ["reports", "dashboard"];
const tests = ["**/*.test.ts", "**/*.test.tsx", "**/testing/**"];
// Files are read by their depth below ui/ in folders (ui/treasury/screens/payments/x.tsx: 3), up
// to this one; the files at this depth and deeper share one rule.
const deepest = 6;

// A relative import from a file `depth` folders below ui/ that reaches ui/`path`: it climbs to
// ui/ (from the deepest files, that many levels or more) and goes down into `path`.
const reaches = (depth, path) => `^(\\.\\./){${depth}${depth === deepest ? "," : ""}}${path}(/|$)`;
// The same file's own domain's screens, reached through the domain's folder.
const reachesOwnScreens = (depth) => `^(\\./|(\\.\\./){${depth - 1}${depth === deepest ? "," : ""}})screens(/|$)`;

// The rules for the files below each of `folders` (paths below ui/, all as deep): they may not
// import `forbidden` (paths below ui/), nor, with `ownScreens`, their own domain's screens.
function floorRules(folders, forbidden, { ignores = [], ownScreens = false } = {}) {
  const base = folders[0].split("/").length;
  const message = (path) => `ui/${folders.join(", ui/")} may not import ui/${path}: the floors of ui/ depend one way (README, layout).`;
  const rules = [];
  for (let depth = base; depth <= deepest; depth++) {
    const forbids = forbidden.map((path) => ({ regex: reaches(depth, path), message: message(path) }));
    if (ownScreens) forbids.push({ regex: reachesOwnScreens(depth), message: message(`${folders[0]}/screens`) });
    rules.push({
      files: folders.map((folder) => `ui/${folder}/${"*/".repeat(depth - base)}${depth === deepest ? "**/*" : "*"}`),
      ignores: [...ignores, ...tests],
      rules: {
        "no-restricted-imports": ["error", { patterns: forbids }],
        // Dynamic imports too, which the rule above does not read; "/" is written \x2F in a selector.
        "no-restricted-syntax": [
          "error",
          ...forbids.map(({ regex, message }) => ({
            selector: `ImportExpression[source.value=/${regex.replaceAll("/", "\\x2F")}/]`,
            message,
          })),
        ],
      },
    });
  }
  return rules;
}

const screensOf = (names) => names.map((name) => `${name}/screens`);
const importOrder = [
  ...ground.flatMap((name, index) => floorRules([name], [...ground.slice(index + 1), ...domains, "printing", "mail", ...tops, "app"])),
  ...domains.flatMap((name, index) => {
    const above = domains.slice(index + 1);
    return [
      ...floorRules([name], [...above, ...screensOf(domains.slice(0, index)), "printing", "mail", ...tops, "app"], {
        ignores: [`ui/${name}/screens/**`],
        ownScreens: true,
      }),
      ...floorRules([`${name}/screens`], [...above, ...tops, "app"]),
    ];
  }),
  ...floorRules(["mail"], [...screensOf(domains), "printing", ...tops, "app"]),
  ...floorRules(["printing"], [...screensOf(domains), ...tops, "app"]),
  ...tops.flatMap((name) => floorRules([name], [...tops.filter((other) => other !== name), "app"])),
];

const browserBoxes = ["alert", "confirm", "prompt"];
const browserBoxMessage = "Use the host's dialogs (ui/host/dialog.ts: message, confirm, ask) or confirmAction, not the browser's own box.";

export default tseslint.config(
  { ignores: ["dist", "node_modules", "build*"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  // Typed rules for the front end: a promise nobody awaits can neither fail a transaction nor be
  // reported, so every promise is awaited, returned, or dropped on purpose with `void`.
  {
    files: ["ui/**/*.{ts,tsx}"],
    languageOptions: { parserOptions: { project: "./tsconfig.json", tsconfigRootDir: import.meta.dirname } },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
    },
  },
  // Messages and questions go through the host's dialogs (ui/host/dialog.ts): the native box in the
  // window, the kit's box in the page in browser mode, titled and worded like the others. The
  // browser's own alert, confirm and prompt boxes are none of these: they freeze the page, carry the
  // browser's look and title, and nobody can answer them in browser mode.
  {
    files: ["ui/**/*.{ts,tsx}"],
    rules: {
      "no-restricted-globals": ["error", ...browserBoxes.map((name) => ({ name, message: browserBoxMessage }))],
      "no-restricted-properties": [
        "error",
        ...["window", "globalThis", "self"].flatMap((object) =>
          browserBoxes.map((property) => ({ object, property, message: browserBoxMessage })),
        ),
      ],
    },
  },
  ...importOrder,
);
