#!/usr/bin/env bash
# Runs the application in a window on the current X display with FIRST as its argument until its
# start-up has asked who is signed in, starts it a second time with SECOND (which the running
# copy takes over) and waits until the log shows WANTED, removes the hand-over the launch wrote,
# then closes the window as a window manager would (WM_DELETE_WINDOW) and waits for the program
# to end. Run under xvfb-run by the app's e2e test.
#   window-run.sh PROGRAM LOG HANDOVER-FILE FIRST SECOND WANTED
# Exit status: the program's, or 90 when it never logged its sign-in line, 91 when the window
# never showed, 92 when it did not end after the close, 93 when the second start failed or
# WANTED never showed.
set -uo pipefail
program=$1 log=$2 handover=$3 first=$4 second=$5 wanted=$6
GTK_A11Y=none "$program" "$first" >"$log" 2>&1 &
pid=$!
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit "$1"; }

for _ in $(seq 1 200); do
  grep -q "Your sign in by" "$log" && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
  sleep 0.1
done
grep -q "Your sign in by" "$log" || stop 90
window=$(xdotool search --sync --onlyvisible --name '^Marlowen$' 2>/dev/null | head -n 1)
[ -n "$window" ] || stop 91
"$program" "$second" >>"$log.second" 2>&1 || stop 93
for _ in $(seq 1 100); do
  grep -qF "$wanted" "$log" && break
  sleep 0.1
done
grep -qF "$wanted" "$log" || stop 93
sleep 0.5
# The launch wrote the hand-over; closing the window must write it again.
rm -f "$handover"
python3 "$(dirname "$0")/../../close-window.py" "$window"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
  sleep 0.1
done
stop 92
