#!/usr/bin/env bash
# The entry script every first visit loads stays within its compressed-size budget.
set -euo pipefail
cd "$(dirname "$0")/.."
node scripts/bundle-sizes.mjs "${ORVELLA_WEB_ROOT:-build/front}" --check
