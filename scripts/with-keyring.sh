#!/usr/bin/env bash
# Runs PROGRAM with a gnome-keyring-daemon of its own on the current (private) session bus:
#   with-keyring.sh DIR PROGRAM ARGS...
# The daemon keeps its keyrings under DIR (emptied first, never the user's own keyrings
# folder) and creates and unlocks its login keyring with a throw-away password, so no prompt
# ever asks for one. PROGRAM sees the daemon's process id in KEYRING_DAEMON_PID. The daemon
# ends with PROGRAM; the exit status is PROGRAM's.
set -euo pipefail
dir=$1; shift
rm -rf "$dir"
mkdir -p "$dir/data" "$dir/run"
chmod 700 "$dir" "$dir/run"
password=$(head -c 18 /dev/urandom | base64)
XDG_DATA_HOME=$dir/data XDG_RUNTIME_DIR=$dir/run \
  gnome-keyring-daemon --foreground --unlock --components=secrets \
  <<<"$password" >/dev/null 2>"$dir/keyring.log" &
daemon=$!
unset password
stop() {
  kill -CONT "$daemon" 2>/dev/null || true
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
}
trap stop EXIT
# Wait until the daemon owns the Secret Service name, so the bus starts no second one.
for _ in $(seq 1 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  kill -0 "$daemon" 2>/dev/null || { echo "with-keyring: the keyring daemon ended: $(cat "$dir/keyring.log")" >&2; exit 1; }
  sleep 0.05
done
status=0
KEYRING_DAEMON_PID=$daemon "$@" || status=$?
exit $status
