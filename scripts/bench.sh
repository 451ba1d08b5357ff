#!/usr/bin/env bash
# Runs every benchmark script (bench-*.sh); figures go to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in scripts/bench-*.sh; do
  [[ -e "$b" ]] || continue
  echo "=== bench: $(basename "$b" .sh)"
  bash "$b"
done
