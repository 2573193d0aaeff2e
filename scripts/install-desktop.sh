#!/usr/bin/env bash
# Installs the desktop entry and icon of a build for the user and makes it the handler of
# "marlowen:" links:
#   scripts/install-desktop.sh [BUILD_DIR]
# into <user data folder>/applications and icons/hicolor ($XDG_DATA_HOME, else ~/.local/share).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$top/build}}
share=$build/share
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
[ -f "$share/applications/marlowen.desktop" ] || { echo "install-desktop: no desktop entry in $share (build Marlowen first)" >&2; exit 1; }

mkdir -p "$data_home/applications"
install -m 0644 "$share/applications/marlowen.desktop" "$data_home/applications/marlowen.desktop"
for icon in "$share"/icons/hicolor/*/apps/marlowen.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  mkdir -p "$data_home/icons/hicolor/$size/apps"
  install -m 0644 "$icon" "$data_home/icons/hicolor/$size/apps/marlowen.png"
done
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$data_home/applications" || true
fi
XDG_DATA_HOME=$data_home xdg-mime default marlowen.desktop x-scheme-handler/marlowen
