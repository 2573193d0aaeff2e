#!/usr/bin/env bash
# Runs a desktop test program on a virtual X display of its own (Xvfb through xvfb-run, a
# 1280x1024 screen) inside a private D-Bus session with an unlocked keyring in a fresh home:
#   desktop-run.sh PROGRAM ARGS...
# Listing the tests needs neither. Without Xvfb or xdotool it exits 77, which CTest reports as
# skipped.
set -euo pipefail
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
for tool in xvfb-run Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop: $tool is not installed (scripts/install.sh installs it): skipped"
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
export GTK_A11Y=none
exec "$here/../../platform/keychain/tests/with-session.sh" keyring \
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
