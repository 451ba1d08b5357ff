// Which part of the UI may import which. Each subsystem names the ones below it; anything not named
// is refused, so the arrows form no cycle, and no module may reach itself through its imports.
// front/core and front/ui are below every subsystem (their own rules are in eslint.config.js too).
const mayImport = {
  core: [],
  ui: ["core"],
  accounts: ["core", "ui"],
  sounds: ["core", "ui"],
  catalogue: ["core", "ui"],
  settings: ["core", "ui", "accounts"],
  timeline: ["core", "ui", "catalogue"],
  statistics: ["core", "ui", "catalogue", "timeline"],
  pomodoro: ["core", "ui", "catalogue", "sounds"],
  tracking: ["core", "ui", "catalogue", "pomodoro", "statistics", "timeline"],
  // The app on the desktop around the page: away detection, tray, commands, notifications.
  desktop: ["core", "ui", "accounts", "catalogue", "pomodoro", "settings", "timeline"],
};
// A subsystem's tests may also mount the real session provider of accounts.
const testsMayImport = ["accounts"];
const TEST = "[.]test[.]tsx?$";

function arrow(from, allowed, tests) {
  const names = [from, ...allowed].join("|");
  return {
    name: `${from}-imports${tests ? "-in-tests" : ""}`,
    comment: `front/${from}${tests ? " tests" : ""} may import only ${allowed.length ? allowed.map((n) => `front/${n}`).join(", ") : "itself"}.`,
    severity: "error",
    from: tests ? { path: `^front/${from}/.*${TEST}` } : { path: `^front/${from}/`, pathNot: TEST },
    to: { path: `^(app/|front/(?!(?:${names})/)[^/]+/)` },
  };
}

const arrows = Object.entries(mayImport).flatMap(([from, allowed]) => [
  arrow(from, allowed, false),
  arrow(from, [...new Set([...allowed, ...(from === "core" || from === "ui" ? [] : testsMayImport)])], true),
]);

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: "no-cycle",
      comment: "A module that reaches itself through its imports ties every module on the loop together.",
      severity: "error",
      from: { path: "^(front|app)/" },
      to: { circular: true },
    },
    ...arrows,
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "^(node_modules|build)/" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".mjs", ".json"] },
  },
};
