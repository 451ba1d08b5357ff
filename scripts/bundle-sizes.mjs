// Prints the Brotli-compressed size of the UI's entry script and of each route's own chunks, and
// fails when the entry (what every first visit loads, sign-in and "/track" included) passes its
// budget. Usage: node scripts/bundle-sizes.mjs [web-root] [--check]
import { brotliCompressSync, constants } from "node:zlib";
import { readFileSync } from "node:fs";
import path from "node:path";

const ENTRY_BUDGET = 150 * 1024;
const args = process.argv.slice(2);
const check = args.includes("--check");
const webRoot = path.resolve(args.find((a) => !a.startsWith("--")) ?? "build/front");
const manifest = JSON.parse(readFileSync(path.join(webRoot, ".vite", "manifest.json"), "utf8"));

const sizes = new Map();
function brotliSize(file) {
  if (!sizes.has(file)) {
    const data = readFileSync(path.join(webRoot, file));
    sizes.set(file, brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length);
  }
  return sizes.get(file);
}

/** Every script a chunk pulls in statically, itself included. */
function closure(key, seen = new Set()) {
  const chunk = manifest[key];
  if (!chunk || seen.has(chunk.file)) return seen;
  seen.add(chunk.file);
  for (const dep of chunk.imports ?? []) closure(dep, seen);
  return seen;
}

const entryKey = Object.keys(manifest).find((k) => manifest[k].isEntry);
const entryFiles = closure(entryKey);
const total = (files) => [...files].reduce((sum, f) => sum + brotliSize(f), 0);
const kb = (n) => `${(n / 1024).toFixed(1)} kB`;

const entrySize = total(entryFiles);
console.log(`entry (br): ${kb(entrySize)} (budget ${kb(ENTRY_BUDGET)})`);
const routes = Object.keys(manifest)
  .filter((k) => /^app\/.*page\.tsx$/.test(k))
  .sort();
for (const key of routes) {
  const own = [...closure(key)].filter((f) => !entryFiles.has(f));
  const route = "/" + key.replace(/^app\//, "").replace(/\/?page\.tsx$/, "");
  console.log(`route ${route.padEnd(26)} own chunks (br): ${kb(total(own))}`);
}
if (check && entrySize > ENTRY_BUDGET) {
  console.error(`bundle-sizes: the entry is ${kb(entrySize)}, over its ${kb(ENTRY_BUDGET)} budget`);
  process.exit(1);
}
