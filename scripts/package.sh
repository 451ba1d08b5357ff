#!/usr/bin/env bash
# Builds the Debian package into build/package/ from a copy of the tracked sources plus the UI's
# web build (made by `make front`), so the build never writes into the work tree's debian/.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(dpkg-parsechangelog -S Version)
out=build/package
src=$out/orvella-$version
rm -rf "$out"
mkdir -p "$src/build"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src"
cp -r build/front "$src/build/front"
(cd "$src" && dpkg-buildpackage -b -us -uc --no-sign -j"$(nproc)" >../build.log 2>&1) || {
  tail -n 40 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed; whole log in $out/build.log" >&2
  exit 1
}
rm -rf "$src"
ls "$out"/*.deb
