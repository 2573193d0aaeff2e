#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session of its own, in a fresh home folder:
#   with-session.sh keyring PROGRAM ARGS...   a gnome-keyring-daemon (scripts/with-keyring.sh),
#                                             unlocked with a throw-away password
#   with-session.sh none PROGRAM ARGS...      a bus where no Secret Service answers or can start
# Listing the tests (--gtest_list_tests) needs neither and runs the program as it is.
set -euo pipefail
mode=$1; shift
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/keychain-test-XXXXXX")
export HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
export XDG_RUNTIME_DIR=$tmp/run MARLOWEN_HOME=$tmp/home/Marlowen
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
trap 'rm -rf "$tmp"' EXIT

if [ "$mode" = keyring ]; then
  inner=("$(dirname "$0")/../../../scripts/with-keyring.sh" "$tmp/keyring")
else
  inner=()
fi

config=()
if [ "$mode" = none ]; then
  # A session bus without service folders: nothing can be activated on it.
  cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  config=(--config-file="$tmp/bus.conf")
fi
status=0
dbus-run-session "${config[@]}" -- "${inner[@]}" "$@" || status=$?
exit $status
