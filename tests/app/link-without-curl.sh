#!/usr/bin/env bash
# Pastes a direct link into the real program twice, with a loopback server answering: first with
# libcurl, where the file arrives and is confirmed into the library (which shows that the clicks
# and keys reach the link box), then with libcurl hidden (support/without-library.sh), where the
# paste sets off a download that reaches for libcurl, the dynamic loader refuses it, the sidebar
# says so, no request reaches the server, and the program goes on and quits cleanly.
# Run under its own X server: support/private-x-server.sh WxHxD link-without-curl.sh <program> <libcurl>.
# Exits 77 (skipped) where no mount namespace can be made.
set -euo pipefail

program="$1"
libcurl="$2"
hide="$(dirname "$0")/../support/without-library.sh"
unshare --mount true 2>/dev/null || { echo "link-without-curl: no mount namespace can be made here" >&2; exit 77; }

name=link-without-curl
. "$(dirname "$0")/program-under-test.sh"
server=""
cleanupMore()
{
  if [ -n "$server" ]; then kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
}

mkdir -p "$work/site/files"
sox -q -n -r 44100 -c 1 -b 16 "$work/site/files/Linked Take.wav" synth 1 sine 440
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" > "$work/server.log" 2>&1 &
server=$!
port=""
findPort() { port="$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$work/server.log" | head -n 1)"; [ -n "$port" ]; }
waitFor 10 findPort || fail "the loopback server did not start"
link="http://127.0.0.1:$port/files/Linked%20Take.wav"
requests() { grep -c "GET /files/" "$work/server.log" || true; }

# No sound server: the sidebar has no record row then, and its parts lie where typeLink expects.
export PULSE_SERVER=unix:/nonexistent/orvanthe-test-pulse

# Starts the program on a library of its own; the command before the program may hide a library.
start()
{
  useFolders "$1"
  shift
  "$@" "$program" > "$work/out.log" 2>&1 &
  pid=$!
  waitFor 60 findWindow || fail "no window appeared"
}

# Clicks into the link box, at the foot of the sidebar 60 px above the window's lower edge, and
# types the link; the pointer goes on to the empty player, where no tooltip can cover the sidebar.
# Once the box shows the click or the keys (or the window's first frame), the sidebar is painted:
# `sidebar` is then the band of it above the drop zone, whose last rows a message about the link
# takes and which a sheet dims, and `shown` what it shows before Return.
typeLink()
{
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local box=(40 $((HEIGHT - 70)) 200 20)
  local blank
  blank="$(windowPart "${box[@]}")"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 140 $((HEIGHT - 60)) click 1 \
    mousemove --window "$window" $((WIDTH * 3 / 4)) $((HEIGHT / 2))
  xdotool type --delay 5 "$link"
  waitFor 30 partChanged "$blank" "${box[@]}" || fail "the link box never changed"
  sidebar=(20 100 230 $((HEIGHT - 255)))
  shown="$(windowPart "${sidebar[@]}")"
}

# With libcurl the file comes down and waits on the naming sheet, which Return confirms.
start with
typeLink
xdotool key Return
waitFor 60 partChanged "$shown" "${sidebar[@]}" || fail "with libcurl no naming sheet came up"
xdotool key Return
waitFor 30 inDocument "Linked Take" || fail "with libcurl the linked file never reached the library"
quit

# Without it the same paste reaches no server and adds nothing, and the program goes on. The
# dynamic loader notes each library the program opens (LD_DEBUG): libcurl only for a download.
before="$(requests)"
start without env LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" "$hide" "$libcurl"
soughtCurl() { grep -qs "file=libcurl\.so\.4 .*dynamically loaded by" "$work"/loader.*; }
typeLink
soughtCurl && fail "libcurl was opened before any link"
xdotool key Return
waitFor 30 partChanged "$shown" "${sidebar[@]}" || fail "the sidebar showed nothing after the link"
soughtCurl || fail "the link set off no download: libcurl was never opened"
grep -qs "calling init: .*libcurl" "$work"/loader.* && fail "libcurl was loaded although hidden"
kill -0 "$pid" 2>/dev/null || fail "the program ended after the link was pasted"
[ "$(requests)" = "$before" ] || fail "a request reached the server without libcurl"
inDocument "Linked Take" && fail "something was added without libcurl"
quit
echo "link-without-curl: passed"
