#!/usr/bin/env bash
# The real program in a window with the desktop's keyring and links, run under xvfb-run by CTest:
#   keyring-window.sh fresh-run SOURCE BUILD   scripts/run.sh in a fresh home without a session
#       bus (its build steps skipped): the settings table is drawn, the launch's
#       signed-out hand-over is written (the empty user name and nothing else), and no keyring
#       prompt ever shows
#   keyring-window.sh prompt SOURCE BUILD      a keyring that asks for a new keyring's password
#       nobody gives: the window keeps drawing, a second start with a link hands it over and
#       ends while the prompt waits, and closing the window ends the program at once without
#       writing a hand-over (the name follows its password, whose keychain write never ended)
#   keyring-window.sh xdg-open SOURCE BUILD    the desktop entry installed in a fresh data
#       folder: xdg-open of a link opens the article in the running copy
#   keyring-window.sh quit SOURCE BUILD KEY    as fresh-run, but ended by KEY (ctrl+q, ctrl+w):
#       the hand-over is written again on the way out and the site stops
# Exit status 0 when all holds; otherwise a line on standard error says what did not.
set -uo pipefail
mode=$1 src=$2 build=$3 key=${4:-}
program=$build/bin/Marlowen
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/keyring-window-XXXXXX")
site_data=$tmp/site
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  [ -n "${site:-}" ] && "$src/scripts/site.sh" stop --data "$site_data" >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "keyring-window $mode: $*" >&2; for log in "$tmp"/*.log; do echo "--- $log" >&2; tail -n 30 "$log" >&2; done; exit 1; }

# A fresh home of the user, with no desktop session of its own.
export HOME=$tmp/home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR MARLOWEN_HOME DBUS_SESSION_BUS_ADDRESS \
  GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
mkdir -p "$HOME"
handover=$HOME/.local/share/app-groups/group.velmoraHub/Preferences/group.velmoraHub.json
export GTK_A11Y=none NO_AT_BRIDGE=1

# Deadlines are the plain build's; a slower build (the sanitized one) stretches them by
# PELK_TEST_TIME_SCALE. A window's first drawing waits on the machine's load (a fresh program,
# GTK's start, the first page of the site), so its wait only catches a hang.
scale=${PELK_TEST_TIME_SCALE:-1}
hang=90
# Waits up to $1 seconds (times the scale) for the command after it to succeed.
waitFor() {
  local deadline=$((SECONDS + $1 * scale)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
window() { xdotool search --onlyvisible --name '^Marlowen$' 2>/dev/null | head -n 1; }
hasWindow() { [ -n "$(window)" ]; }
promptShows() { xwininfo -root -tree | grep -q '"gcr-prompter"'; }
# The window holds a drawn table (text and lines in many shades), not an empty or frozen frame.
drawn() {
  local id colours
  id=$(window) && [ -n "$id" ] || return 1
  colours=$(import -window "$id" png:- 2>/dev/null | identify -format '%k' - 2>/dev/null) || return 1
  [ "${colours:-0}" -gt 40 ]
}
logged() { grep -qF "$1" "$2"; }
# The hand-over file holds exactly the JSON object $1.
handoverHolds() {
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.loads(sys.argv[2]))' "$handover" "$1" 2>/dev/null
}
startSite() {
  site=$("$src/scripts/site.sh" start --port 0 --data "$site_data" | tail -n 1) || fail "the site did not start"
}
closeWindow() { python3 "$here/../../tests/close-window.py" "$(window)"; }

case $mode in
fresh-run|quit)
  MARLOWEN_RUN_BUILT=1 BUILD_DIR=$build PELK_RUN_DATA=$tmp/run "$src/scripts/run.sh" >"$tmp/run.log" 2>&1 &
  run=$!
  pids+=("$run")
  # A fresh site migrates and seeds first; the window's wait counts from its address line.
  # The site is Python: a sanitized build does not slow it, so its wait is not stretched.
  scale=1 waitFor 400 logged "run: the development site is at" "$tmp/run.log" || fail "the site did not start"
  address=$(sed -n 's/^run: the development site is at \([^ ]*\) .*/\1/p' "$tmp/run.log" | head -n 1)
  # The site's stop is checked at this address: without one that check would hold by itself.
  [ -n "$address" ] || fail "run.sh named no address of the site"
  curl -s -o /dev/null --max-time 10 "$address/" || fail "the site at $address does not answer"
  waitFor $hang drawn || fail "the settings table was not drawn within $((hang * scale)) s"
  # Nobody is signed in: the writer leaves only the empty user name (and an empty password).
  waitFor $hang handoverHolds '{"username": ""}' \
    || fail "the launch's signed-out hand-over was never written: $(cat "$handover" 2>/dev/null || echo no file)"
  if [ "$mode" = quit ]; then
    # Taken away, so only the hand-over on the way out can bring it back.
    rm -f "$handover"
    xdotool windowfocus "$(window)" key "$key" || fail "xdotool could not press $key"
  else
    promptShows && fail "a keyring prompt shows"
    import -window root "$tmp/shot.png" 2>/dev/null
    [ -n "${KEYRING_WINDOW_SHOT:-}" ] && cp "$tmp/shot.png" "$KEYRING_WINDOW_SHOT"
    [ -e "$HOME/.local/share/keyrings" ] && fail "the user's own keyrings folder was touched"
    closeWindow
  fi
  waitFor 15 bash -c "! kill -0 $run 2>/dev/null" || fail "run.sh did not end with the window"
  wait "$run" || fail "run.sh ended with status $?"
  if [ "$mode" = quit ]; then
    # Signed out, the hand-over is the empty one: a username and nothing else.
    handoverHolds '{"username": ""}' || fail "no signed-out hand-over on the way out: $(cat "$handover" 2>/dev/null || echo no file)"
    curl -s -o /dev/null --max-time 2 "$address/" && fail "the site at $address still answers"
  fi
  [ -e "$tmp/run/keyring" ] && fail "the private keyring's files stayed"
  grep -qs "$tmp/run/keyring" /proc/[0-9]*/environ && fail "the private keyring daemon outlived the window"
  ;;
prompt)
  startSite
  export MARLOWEN_SERVER=$site
  inner() {
    # A keyring daemon with no keyring yet: the first write asks for a new keyring's password.
    mkdir -p "$tmp/keyring"
    XDG_DATA_HOME=$tmp/keyring gnome-keyring-daemon --foreground --components=secrets >"$tmp/keyring.log" 2>&1 &
    pids+=("$!")
    "$program" >"$tmp/first.log" 2>&1 &
    first=$!
    pids+=("$first")
    waitFor 30 promptShows || fail "no keyring prompt showed"
    waitFor $hang drawn || fail "the window did not draw behind the prompt"
    # A second start that waited on the keyring would wait as long as the prompt, which nobody
    # answers: its ending at all, with the prompt still there, says that it did not.
    timeout $((hang * scale)) "$program" 'marlowen://open?articleID=3' >"$tmp/second.log" 2>&1 || fail "the second start failed or never ended"
    waitFor 10 logged "/article/article_3_json.html" "$tmp/first.log" || fail "the first copy did not open the article"
    promptShows || fail "the prompt went away"
    [ -n "${KEYRING_WINDOW_SHOT:-}" ] && import -window root "$KEYRING_WINDOW_SHOT" 2>/dev/null
    closeWindow
    waitFor 3 bash -c "! kill -0 $first 2>/dev/null" || fail "closing the window did not end the program at once"
    # The launch's hand-over waits behind the prompt, and its name is written only after its
    # password: with the prompt never answered, nothing may have been written.
    [ -e "$handover" ] && fail "a hand-over was written while its password waited: $(cat "$handover")"
    return 0
  }
  export -f inner waitFor window hasWindow promptShows drawn logged fail closeWindow
  export tmp program src handover mode here scale hang
  dbus-run-session -- bash -c 'pids=(); trap "for p in \${pids[@]}; do kill -CONT \$p; kill \$p; done 2>/dev/null" EXIT; inner' \
    || exit 1
  ;;
xdg-open)
  startSite
  export MARLOWEN_SERVER=$site
  "$src/scripts/install-desktop.sh" "$build" >"$tmp/install.log" 2>&1 || fail "the desktop entry was not installed"
  [ "$(xdg-mime query default x-scheme-handler/marlowen)" = marlowen.desktop ] || fail "marlowen: links have no default handler"
  inner() {
    "$program" >"$tmp/first.log" 2>&1 &
    first=$!
    waitFor $hang drawn || { kill $first; fail "the window was not drawn"; }
    timeout $((20 * scale)) xdg-open 'marlowen://open?articleID=3' >"$tmp/xdg-open.log" 2>&1 || { kill $first; fail "xdg-open failed"; }
    waitFor 10 logged "/article/article_3_json.html" "$tmp/first.log" || { kill $first; fail "the running copy did not open the article"; }
    [ "$(xdotool search --onlyvisible --name '^Marlowen$' | wc -l)" = 1 ] || { kill $first; fail "a second window opened"; }
    closeWindow
    waitFor 10 bash -c "! kill -0 $first 2>/dev/null" || { kill $first; fail "the program did not end"; }
  }
  export -f inner waitFor window hasWindow drawn logged fail closeWindow
  export tmp program src mode here scale hang
  dbus-run-session -- "$src/scripts/with-keyring.sh" "$tmp/keyring" bash -c inner || exit 1
  ;;
*)
  echo "keyring-window: unknown mode $mode" >&2; exit 2 ;;
esac
exit 0
