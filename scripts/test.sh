#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test under the build's headless Wine prefixes.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" configure
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64)
export WINEDEBUG=-all
# The headless prefix and its siblings, one per desktop the window tests are spread over
# (cmake/KvBuild.cmake), made side by side. They need nothing built: made while the build
# runs, Wine's start-up (some 15 s, mostly waiting) no longer comes between build and tests.
desktops=$(sed -n 's/^KV_TEST_DESKTOPS:STRING=//p' "$build/CMakeCache.txt")
prefixes=("$build/wine/headless")
for ((i = 1; i < ${desktops:-1}; i++)); do prefixes+=("$build/wine/headless-$i"); done
pids=()
for p in "${prefixes[@]}"; do "$root/scripts/wine-prefix.sh" "$p" headless & pids+=($!); done
# The sound tests' prefix too: made by the first of them, it took some 20 s of their serial run.
"$root/scripts/wine-prefix.sh" "$build/wine/audio" audio & pids+=($!)
"$root/scripts/build.sh"
# The window-free libraries natively under the sanitizers, and their parsers fuzzed.
"$root/scripts/native-test.sh"
for pid in "${pids[@]}"; do wait "$pid"; done
# One wineserver per prefix for the whole run, detached from our pipes so that the run can end.
# A server still up from the prefix's creation or an earlier run may be on its way out: it is
# ended first, so that the one the tests find is this persistent one with its services booted.
servers() { for p in "${prefixes[@]}"; do WINEPREFIX=$p "$@"; done; }
servers wineserver -k </dev/null >/dev/null 2>&1 || true
for p in "${prefixes[@]}"; do WINEPREFIX=$p timeout 60 wineserver -w </dev/null >/dev/null 2>&1 & done
wait
for p in "${prefixes[@]}"; do
  WINEPREFIX=$p wineserver -p </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$p "$wine" wineboot </dev/null >/dev/null 2>&1 || true
done
# Wine's desktop process takes over the error stream of the program that starts it and keeps it
# while any program uses the desktop, so CTest would wait on a test that has ended: it is started
# here, detached, and kept up for the run.
for p in "${prefixes[@]}"; do
  WINEPREFIX=$p "$wine" "$build/bin/desktop_keeper.exe" </dev/null >/dev/null 2>&1 || true
done
trap 'for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k </dev/null >/dev/null 2>&1 || true; done' EXIT
# Window tests mostly wait, so one more program runs than there are processors. Every test
# runs once: a failure is a fault to find.
status=0
ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) + 1))" -LE sound "$@" || status=$?
# The sound tests play through a real sound server and check what it played against the clock.
# Under Wine their threads cannot be raised above other work, so they run after the rest, one at
# a time (they share the server), with the processor to themselves.
ctest --test-dir "$build" --output-on-failure -j "$(($(nproc) + 1))" -L sound "$@" || status=$?
exit $status
