#!/usr/bin/env bash
# Runs the application against the embedded development site on loopback:
#   scripts/run.sh [ARGS...]
# installs what is missing, builds Marlowen, starts the site on a free port with a fresh
# database, runs the window pointed at it (MARLOWEN_SERVER), and stops the site when the window
# closes. ARGS go to the program (a link "marlowen:...articleID=N" or
# --remote-notification=JSON). Needs a display; the site alone: scripts/site.sh run.
# It installs the build's desktop entry for the user (scripts/install-desktop.sh), so that
# `xdg-open 'marlowen://open?articleID=3'` on the window's session bus opens the article there.
# Without a desktop session bus it starts one of its own with a private keyring
# (scripts/with-keyring.sh) and prints the bus address for xdg-open.
# MARLOWEN_RUN_BUILT=1 skips the install and build steps when BUILD_DIR is ready (the tests).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
data=${PELK_RUN_DATA:-$top/site/var/run}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): Marlowen opens a desktop window." >&2
  echo "run: start it from a desktop session, or under a virtual display: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi

if [ -z "${MARLOWEN_RUN_BUILT:-}" ]; then
  "$top/scripts/install.sh"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target Marlowen
fi
"$top/scripts/install-desktop.sh" "$build"

address=$("$top/scripts/site.sh" start --port 0 --data "$data" | tail -n 1)
trap '"$top/scripts/site.sh" stop --data "$data" >/dev/null 2>&1 || true' EXIT
echo "run: the development site is at $address (site accounts alice@example.com, bob@example.com," \
  "carol@example.com; password ${PELK_DEMO_PASSWORD:-demo-pass-1}); its log: $data/site.log"

status=0
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  MARLOWEN_SERVER=$address "$build/bin/Marlowen" "$@" || status=$?
else
  # No session bus (a bare X server): the keychain and the single-instance channel need one,
  # and its keyring would otherwise ask for a password for a new keyring at the first write.
  # The bus, the keyring daemon and its files end with the window.
  MARLOWEN_SERVER=$address dbus-run-session -- bash -c '
    echo "$DBUS_SESSION_BUS_ADDRESS" >"$1/session-bus"
    echo "run: a session bus of its own with a private keyring; links: DBUS_SESSION_BUS_ADDRESS=\$(cat $1/session-bus) xdg-open marlowen://open?articleID=3"
    shift
    exec "$@"' run "$data" "$top/scripts/with-keyring.sh" "$data/keyring" "$build/bin/Marlowen" "$@" || status=$?
  rm -rf "$data/session-bus" "$data/keyring"
fi
exit $status
