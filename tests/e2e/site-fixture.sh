#!/usr/bin/env bash
# CTest's fixture for the end-to-end tests: one site for the whole run, in the folder given.
#   site-fixture.sh start|stop DIR
# Without Django it starts nothing and succeeds: the tests then skip with the reason.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
python=${PELK_SITE_PYTHON:-/usr/bin/python3}
case ${1:-} in
  start)
    rm -f "$2/address"
    if ! "$python" -c "import django" 2>/dev/null; then
      echo "e2e: $python has no Django; the end-to-end tests will skip"; exit 0
    fi
    # A run that was interrupted before its clean-up may have left its site running.
    "$top/scripts/site.sh" stop --data "$2" >/dev/null 2>&1 || true
    "$top/scripts/site.sh" start --port 0 --data "$2" ;;
  stop)
    # Nothing started (no Django): nothing to stop.
    [ -f "$2/site.pid" ] || exit 0
    "$top/scripts/site.sh" stop --data "$2" ;;
  *) echo "usage: site-fixture.sh start|stop DIR" >&2; exit 2 ;;
esac
