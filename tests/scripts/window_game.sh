#!/usr/bin/env bash
# The built game in a window on a virtual X display: the screen shows the title picture,
# keys sent through the X server reach the game as events with their codes, names and
# rising time stamps, and the close box, SIGTERM and SIGINT each end it through the
# shut-down with exit code 0.
set -u
. "$(dirname "$0")/lib/window.sh"
game=$1
vl_need_display "$0" "$@"
vl_need_tools xdotool import convert
vl_display_lock

vl_fresh_home
export WEXO_OPTIONS='[logevents:on]'
fail=0

start_game() {
  rm -f "$log"
  (cd "$game" && exec ./vorlane --width 640 --height 480 </dev/null >"$home/out.txt" 2>&1) &
  pid=$!
  wid=
  for _ in $(seq 200); do
    kill -0 $pid 2>/dev/null || die "the game ended early: $(cat "$home/out.txt")"
    wid=$(xdotool search --pid $pid --name '^Vorlane$' 2>/dev/null | head -1)
    [ -n "$wid" ] && grep -q "Creating OpenGL context" "$log" 2>/dev/null && break
    sleep 0.1
  done
  [ -n "$wid" ] || die "no window"
}

wait_exit() {  # wait_exit <what>
  local rc=
  for _ in $(seq 300); do
    if ! kill -0 $pid 2>/dev/null; then
      wait $pid
      rc=$?
      break
    fi
    sleep 0.1
  done
  [ -n "$rc" ] || die "$1: the game did not end"
  pid=
  [ "$rc" = 0 ] || die "$1: exit code $rc"
  # The shut-down order: bikes, window (context first), then the end.
  local order
  order=$(grep -o -E "Deallocating bikes|Deleting OpenGL context|Destroying window|Window shutdown complete|Shut down" "$log" | tr '\n' '|')
  [ "$order" = "Deallocating bikes|Deleting OpenGL context|Destroying window|Window shutdown complete|Shut down|" ] \
    || die "$1: shut-down order '$order'"
}

# What a window manager sends for the close box.
close_box() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(XEvent)]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = XEvent()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# ---- run 1: colour, keys, close box ----------------------------------------------------
start_game
colour=
for _ in $(seq 100); do
  colour=$(import -window root png:- 2>/dev/null | convert png:- -format '%[pixel:p{320,240}]' info: 2>/dev/null)
  [ -n "$colour" ] && [ "$colour" != "srgb(0,0,0)" ] && break
  sleep 0.1
done
[ -n "$colour" ] && [ "$colour" != "srgb(0,0,0)" ] || die "screen shows '$colour', not the title picture"

xdotool windowfocus --sync "$wid" key --delay 40 x c Tab || die "xdotool"
want="0x102d down 'X'|0x78 down ''|0x102d up 'X'|0x102e down 'C'|0x63 down ''|0x102e up 'C'|0x100f down 'Tab'|0x9 down ''|0x100f up 'Tab'|"
got=
for _ in $(seq 100); do
  got=$(grep -o -E "Event 0x[0-9a-f]+ (down|up) '[^']*'" "$log" | sed 's/^Event //' | tr '\n' '|')
  [ "$got" = "$want" ] && break
  sleep 0.1
done
[ "$got" = "$want" ] || die "events '$got', wanted '$want'"
# Stamps never go back.
awk '/ Event 0x/ { t = $NF + 0; if (n++ && t < last) bad = 1; last = t } END { exit bad }' "$log" \
  || die "event stamps go back"

if command -v python3 >/dev/null; then
  close_box "$wid" || die "could not send the close request"
  wait_exit "close box"
  grep -q "Event 0xdead down 'Close'" "$log" || die "no close event in the log"
else
  echo "note: python3 is not installed, the close box is not tried"
  kill -TERM $pid
  wait_exit "SIGTERM"
fi

# ---- runs 2 and 3: SIGTERM and SIGINT ask for the same orderly end ---------------------
for sig in TERM INT; do
  start_game
  kill -$sig $pid
  wait_exit "SIG$sig"
done

echo "window_game: ok"
exit $fail
