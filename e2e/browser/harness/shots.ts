// Where tests write their screenshots: a folder named by the environment, else one under the
// checkout's build/, which an ordinary user running the suites can always write.
import path from "node:path";
import { repoRoot } from "./server";

export function shotsDir(name: string, variable = "ORVELLA_SHOTS"): string {
  const chosen = process.env[variable];
  return chosen ? path.resolve(repoRoot, chosen) : path.join(repoRoot, "build", "screenshots", name);
}
