#!/usr/bin/env bash
# Runs the application against the embedded development site on loopback:
#   scripts/run.sh [ARGS...]
# installs what is missing, builds Marlowen, starts the site on a free port with a fresh
# database, runs the window pointed at it (MARLOWEN_SERVER), and stops the site when the window
# closes. ARGS go to the program (a link "marlowen:...articleID=N" or
# --remote-notification=JSON). Needs a display; the site alone: scripts/site.sh run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
data=${PELK_RUN_DATA:-$top/site/var/run}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): Marlowen opens a desktop window." >&2
  echo "run: start it from a desktop session, or under a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi

"$top/scripts/install.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target Marlowen

address=$("$top/scripts/site.sh" start --port 0 --data "$data" | tail -n 1)
trap '"$top/scripts/site.sh" stop --data "$data" >/dev/null 2>&1 || true' EXIT
echo "run: the development site is at $address (site accounts alice@example.com, bob@example.com," \
  "carol@example.com; password ${PELK_DEMO_PASSWORD:-demo-pass-1}); its log: $data/site.log"

status=0
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  MARLOWEN_SERVER=$address "$build/bin/Marlowen" "$@" || status=$?
else
  # No session bus (a bare X server): the keychain and the single-instance channel need one.
  MARLOWEN_SERVER=$address dbus-run-session -- "$build/bin/Marlowen" "$@" || status=$?
fi
exit $status
