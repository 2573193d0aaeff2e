#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   scripts/test.sh [CTEST ARGS]              the plain build in build/
#   scripts/test.sh --sanitize [CTEST ARGS]   AddressSanitizer and UndefinedBehaviorSanitizer in
#                                             build-sanitize/, every label but e2e (docs/sanitize.md)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
"$top/scripts/install.sh"
# Tests talk to servers on loopback only; a proxy from the environment must not stand between.
export no_proxy="127.0.0.1,localhost,::1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1,localhost,::1${NO_PROXY:+,$NO_PROXY}"
if [ "$sanitize" = 1 ]; then
  build=${SANITIZE_BUILD_DIR:-$top/build-sanitize}
  source "$top/scripts/sanitize/env.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELK_SANITIZE=ON >/dev/null
  cmake --build "$build" -j "$(nproc)"
  cd "$build"
  exec ctest --output-on-failure -j "$(nproc)" -LE e2e "$@"
fi
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
exec ctest --output-on-failure -j "$(nproc)" "$@"
