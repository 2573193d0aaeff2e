#!/usr/bin/env bash
# Starts and stops the development site on loopback with a fresh database.
#
#   scripts/site.sh start [--port N] [--data DIR]   in the background; prints the address
#   scripts/site.sh run   [--port N] [--data DIR]   in the foreground
#   scripts/site.sh stop  [--data DIR]
#
# --port 0 lets the system pick a free port. DIR (default site/var/data) holds the database,
# media, mail, log, pid file and the file "address" with the site's address while it runs.
# Environment: PELK_VERIFY_KEY, PELK_DEMO_PASSWORD and the others in docs/site.md.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
python=${PELK_SITE_PYTHON:-/usr/bin/python3}
cmd=${1:-}
[ $# -gt 0 ] && shift
port=8000
data=$top/site/var/data
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --data) data=${2:?--data needs a folder}; shift 2 ;;
    *) echo "site: unknown option $1" >&2; exit 2 ;;
  esac
done
case $port in ''|*[!0-9]*) echo "site: --port needs a number" >&2; exit 2 ;; esac
if ! "$python" -c "import django" 2>/dev/null; then
  echo "site: $python has no Django; scripts/install.sh installs python3-django" >&2; exit 1
fi
mkdir -p "$data"
data=$(cd "$data" && pwd)
pidfile=$data/site.pid
export PELK_SITE_DATA=$data

running() {
  [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

fresh() {
  if running; then
    echo "site: already running (pid $(cat "$pidfile")) at $(cat "$data/address" 2>/dev/null)" >&2
    exit 1
  fi
  # Only what the site itself writes is removed, whatever folder --data names.
  rm -rf "$data/media" "$data/mail"
  rm -f "$data"/site.sqlite3 "$data"/site.sqlite3-wal "$data"/site.sqlite3-shm \
        "$data/address" "$data/site.log" "$pidfile"
  cd "$top/site"
  "$python" manage.py migrate -v 0 --no-input
  "$python" manage.py seed_demo >&2
}

case $cmd in
  start)
    fresh
    setsid "$python" manage.py serve --port "$port" --address-file "$data/address" \
      >"$data/site.log" 2>&1 </dev/null &
    echo $! >"$pidfile"
    # The server names its address once Django has started, which a loaded machine slows.
    for _ in $(seq 1 1200); do
      if [ -s "$data/address" ]; then cat "$data/address"; exit 0; fi
      if ! running; then
        echo "site: failed to start; see $data/site.log" >&2; tail -n 20 "$data/site.log" >&2
        rm -f "$pidfile"; exit 1
      fi
      sleep 0.1
    done
    echo "site: no address after 120 s; see $data/site.log" >&2; exit 1 ;;
  run)
    fresh
    echo $$ >"$pidfile"
    exec "$python" manage.py serve --port "$port" --address-file "$data/address" ;;
  stop)
    if ! running; then rm -f "$pidfile"; echo "site: not running" >&2; exit 0; fi
    pid=$(cat "$pidfile")
    kill -TERM "$pid"
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || { rm -f "$pidfile"; exit 0; }
      sleep 0.1
    done
    echo "site: pid $pid did not stop after 10 s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$pidfile" ;;
  *)
    echo "usage: scripts/site.sh start|run|stop [--port N] [--data DIR]" >&2; exit 2 ;;
esac
