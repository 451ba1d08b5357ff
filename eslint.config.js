// Lint rules for the UI. The import rules keep the layers pointing one way:
// front/core (logic, no UI kit) <- front/ui (shared components) <- subsystems <- app (routes).
// Which subsystem may import which, and that no module imports itself round a loop, is checked by
// dependency-cruiser (.dependency-cruiser.cjs), run beside ESLint by scripts/check-code.sh.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const subsystems = ["accounts", "catalogue", "pomodoro", "settings", "sounds", "statistics", "timeline", "tracking"];
const appImports = { group: ["@app/*", "**/app/*"], message: "Only routes in app/ may import app/." };
const subsystemImports = {
  group: subsystems.map((name) => `@front/${name}/*`),
  message: "Shared layers (front/core, front/ui) must not depend on a subsystem.",
};
const uiImports = { group: ["@front/ui/*"], message: "front/core holds logic only and must not import front/ui." };

export default tseslint.config(
  { ignores: ["build/**", "node_modules/**", "docs/**", "server/**", "shell/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["front/**/*.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [appImports] }] },
  },
  {
    files: ["front/core/**/*.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [appImports, subsystemImports, uiImports] }] },
  },
  {
    // Components belong to a subsystem or the UI kit; core keeps stores, the client and the hooks that read them.
    files: ["front/core/**/*.{ts,tsx}"],
    ignores: ["**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "JSXElement, JSXFragment", message: "front/core holds no React components." },
      ],
    },
  },
  {
    // Screens read through the data cache (`dataCache.read` or its loads), which owns freshness and
    // forgets a signed-out user's answers; changes may still go to the client directly.
    files: ["front/**/*.{ts,tsx}", "app/**/*.{ts,tsx}"],
    ignores: ["front/core/**", "**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "MemberExpression[object.name='apiClient'][property.name=/^(list|get(?!BaseURL$|WebSocketURL$))/]",
          message: "Read through dataCache, not the apiClient singleton.",
        },
      ],
    },
  },
  {
    files: ["front/ui/**/*.{ts,tsx}"],
    rules: { "no-restricted-imports": ["error", { patterns: [appImports, subsystemImports] }] },
  },
  {
    // End-to-end tests read the service's answers as loose JSON, and their `useSuite` is no React hook.
    files: ["e2e/**/*.{ts,tsx}"],
    rules: {
      "@typescript-eslint/no-explicit-any": "off",
      "react-hooks/rules-of-hooks": "off",
    },
  },
  {
    // Node scripts that also hand functions to a browser page to evaluate there.
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    // Tool settings in CommonJS (dependency-cruiser reads its rules this way).
    files: ["**/*.cjs"],
    languageOptions: { sourceType: "commonjs", globals: globals.node },
  },
);
