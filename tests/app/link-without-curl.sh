#!/usr/bin/env bash
# Pastes a direct link into the real program twice, with a loopback server answering: first with
# libcurl, where the file arrives and is confirmed into the library (which shows that the clicks
# and keys reach the link box), then with libcurl hidden (support/without-library.sh), where the
# download fails as if no server answered and the program goes on and quits cleanly.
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

# Starts the program on a library of its own; the command before the program may hide a library.
start()
{
  useFolders "$1"
  shift
  "$@" "$program" > "$work/out.log" 2>&1 &
  pid=$!
  waitFor 60 findWindow || fail "no window appeared"
  sleep 1
}

# The link box lies at the foot of the sidebar, 60 px above the window's lower edge.
pasteLink()
{
  local height
  height="$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 140 $((height - 60)) click 1
  sleep 0.5
  xdotool type --delay 5 "$link"
  xdotool key Return
}

# With libcurl the file comes down and waits on the naming sheet, which Return confirms.
start with
pasteLink
confirmed() { inDocument "Linked Take"; }
for _ in 1 2 3 4 5 6; do
  sleep 2
  confirmed && break
  xdotool key Return
done
confirmed || fail "with libcurl the linked file never reached the library"
quit

# Without it the same paste reaches no server and adds nothing, and the program goes on.
before="$(requests)"
start without "$hide" "$libcurl"
pasteLink
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the program ended after the link was pasted"
[ "$(requests)" = "$before" ] || fail "a request reached the server without libcurl"
inDocument "Linked Take" && fail "something was added without libcurl"
quit
echo "link-without-curl: passed"
