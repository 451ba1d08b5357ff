#!/usr/bin/env bash
# Compressed size of the UI entry and of each route's own chunks.
set -euo pipefail
cd "$(dirname "$0")/.."
node scripts/bundle-sizes.mjs build/front
