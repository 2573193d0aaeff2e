#!/usr/bin/env bash
# Runs the application against the embedded development site on loopback.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install.sh"
exec "$top/scripts/site.sh" run "$@"
