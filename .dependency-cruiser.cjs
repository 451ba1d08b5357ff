// Which part of the UI may import which. Each subsystem names the ones below it; anything not named
// is refused, so the arrows form no cycle, and no module may reach itself through its imports.
// front/core and front/ui are below every subsystem (their own rules are in eslint.config.js too).
const mayImport = {
  core: [],
  ui: ["core"],
  accounts: ["core", "ui"],
  sounds: ["core", "ui"],
  settings: ["core", "ui", "accounts"],
  catalogue: ["core", "ui", "accounts"],
  timeline: ["core", "ui", "accounts", "catalogue"],
  statistics: ["core", "ui", "accounts", "catalogue", "timeline"],
  pomodoro: ["core", "ui", "accounts", "catalogue", "sounds"],
  tracking: ["core", "ui", "accounts", "catalogue", "pomodoro", "statistics", "timeline"],
};

const arrows = Object.entries(mayImport).map(([from, allowed]) => ({
  name: `${from}-imports`,
  comment: `front/${from} may import only ${allowed.length ? allowed.map((n) => `front/${n}`).join(", ") : "itself"}.`,
  severity: "error",
  from: { path: `^front/${from}/` },
  to: { path: `^(app/|front/(?!(?:${[from, ...allowed].join("|")})/)[^/]+/)` },
}));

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
