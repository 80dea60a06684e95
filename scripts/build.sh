#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $KV_BUILD_DIR); build.sh configure
# stops once the tree is configured.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
[ "$1" = configure ] && exit 0
cmake --build "$build" -j "$(nproc)"
