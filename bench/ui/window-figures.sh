#!/usr/bin/env bash
# Figures of the program in its window, beside a minimal GTK 4 window on the same display:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/ui/window-figures.sh [BUILD_DIR]
# 1. Wake-ups a second at rest: the context switches of all of a process's threads over
#    IDLE_SECONDS (10), for the minimal window, then Marlowen with its settings table, the article
#    list, an article, and an article after its video played.
# 2. Resident memory after each of PASSES (6) wheel passes down and up the article list.
# The renderer GTK picks is printed (GSK_RENDERER=cairo or gl chooses one). Needs xdotool; the program
# runs against the development site (scripts/run.sh, MARLOWEN_RUN_BUILT=1: the build is ready).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
idle=${IDLE_SECONDS:-10}
passes=${PASSES:-6}
clicks=${WHEEL_CLICKS:-80}
[ -n "${DISPLAY:-}" ] || { echo "window-figures: no display; run it under xvfb-run" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "window-figures: xdotool missing" >&2; exit 1; }

# "TID SWITCHES" for every thread of PID: its voluntary and involuntary context switches.
switches() {
  for status in /proc/"$1"/task/*/status; do
    awk '/^Pid:/ { tid = $2 } /^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { print tid, s + 0 }' \
      "$status" 2>/dev/null || true
  done
}

# Wake-ups a second of PID over the idle time, the pointer resting outside the window: the
# switches of the threads alive at the end, less what those alive at the start had then (a
# thread that ends in between is not counted).
wakeups() {
  xdotool mousemove 1270 1010
  sleep "${SETTLE_SECONDS:-3}" # what the last input started (a frame, a fade) ends first
  local before after
  before=$(switches "$1")
  sleep "$idle"
  after=$(switches "$1")
  awk -v s="$idle" 'NR == FNR { start[$1] = $2; next } { d += $2 - ($1 in start ? start[$1] : 0) }
    END { printf "%.1f", d / s }' <(echo "$before") <(echo "$after")
}

rss() { awk '/^VmRSS:/ { printf "%.0f MB", $2 / 1024 }' /proc/"$1"/status; }

window_of() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }

"$build/bin/minimal_gtk_window" &
floor=$!
window_of "Minimal GTK window" >/dev/null
echo "minimal GTK 4 window: $(wakeups $floor) wake-ups/s"
kill "$floor"; wait "$floor" 2>/dev/null || true

log=$(mktemp)
G_MESSAGES_DEBUG=pelk-ui MARLOWEN_HOME="$(mktemp -d)" MARLOWEN_RUN_BUILT=1 BUILD_DIR="$build" PELK_RUN_DATA="$(mktemp -d)" \
  "$top/scripts/run.sh" >"$log" 2>&1 &
runner=$!
trap 'kill $runner 2>/dev/null || true; rm -f "$log"' EXIT
win=$(window_of "Marlowen")
app=$(xdotool getwindowpid "$win" 2>/dev/null || pgrep -n -f "$build/bin/Marlowen")
sleep 3 # the launch's requests and pictures
# The window names the renderer GTK gave it (G_MESSAGES_DEBUG=pelk-ui).
echo "renderer: $(grep -o 'renderer: [A-Za-z]*' "$log" | head -n 1 | cut -d' ' -f2) (GSK_RENDERER=${GSK_RENDERER:-unset})"
eval "$(xdotool getwindowgeometry --shell "$win")"
shot() { [ -z "${SHOTS:-}" ] || import -window root "$SHOTS/$1.png"; }
# The notification prompt of the first start: "Don't Allow".
xdotool mousemove --window "$win" 578 426 click 1
sleep 2
shot settings
echo "Marlowen, settings table: $(wakeups "$app") wake-ups/s"

# The settings table's first row opens the article list.
xdotool mousemove --window "$win" 493 148 click 1
sleep 4
shot list
echo "Marlowen, article list: $(wakeups "$app") wake-ups/s"

# Wheel passes over the list: down, then back up.
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2))
echo "resident memory, list shown: $(rss "$app")"
for pass in $(seq 1 "$passes"); do
  xdotool click --delay 15 --repeat "$clicks" 5
  [ "$pass" != 1 ] || shot list-down
  xdotool click --delay 15 --repeat "$clicks" 4
  sleep 1
  echo "resident memory after pass $pass: $(rss "$app")"
done

# The first article of the list (the newest, with pictures, a video and attachments); then its
# video, a wheel's 30 clicks down, played to its end.
xdotool mousemove --window "$win" $((WIDTH / 2)) 150 click 1
sleep 4
shot article
echo "Marlowen, article shown: $(wakeups "$app") wake-ups/s"
xdotool mousemove --window "$win" 512 400 click --repeat 30 --delay 20 5
sleep 2
xdotool mousemove --window "$win" ${VIDEO_POINT:-512 347} click 1
sleep "${VIDEO_SECONDS:-12}"
shot video
echo "Marlowen, after its video played: $(wakeups "$app") wake-ups/s"
