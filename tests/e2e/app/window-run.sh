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
python3 - "$window" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = ctypes.c_ulong(int(sys.argv[1]))
protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = window
event.client.message_type = protocols
event.client.format = 32
event.client.data[0] = delete
event.client.data[1] = 0  # CurrentTime
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
  sleep 0.1
done
stop 92
