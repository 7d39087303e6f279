#!/usr/bin/env bash
# Runs a command on an X server of its own and stops the server after it:
#   private-x-server.sh <width>x<height>x<depth> <command> [argument...]
# The server is a private Xvfb on the first free display from :100 up, as the GUI test programs
# take theirs (tests/support/GuiTesting.cpp): never :0, where a developer's own desktop lives.
# Xvfb's lock file settles a race for a number, and the server that lost it ends; a few such
# losses in a row mean that no server can start here.
set -euo pipefail

screen="$1"
shift
command -v Xvfb >/dev/null || { echo "private-x-server: Xvfb is not installed" >&2; exit 1; }

ready="$(mktemp "${TMPDIR:-/tmp}/orvanthe-xvfb.XXXXXX")"
server=""
cleanup()
{
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -f "$ready"
}
trap cleanup EXIT

attempts=0
for display in $(seq 100 999); do
  [ -e "/tmp/.X$display-lock" ] && continue
  [ "$attempts" -lt 20 ] || break
  attempts=$((attempts + 1))
  : > "$ready"
  # Ends with this script, however that ends.
  setpriv --pdeathsig TERM Xvfb ":$display" -displayfd 3 -nolisten tcp -screen 0 "$screen" \
    3> "$ready" > /dev/null 2>&1 &
  server=$!
  # Xvfb writes the display number once it accepts connections, or ends when it lost the number.
  while [ ! -s "$ready" ] && kill -0 "$server" 2>/dev/null; do sleep 0.05; done
  [ -s "$ready" ] && break
  wait "$server" 2>/dev/null || true
  server=""
done
[ -n "$server" ] || { echo "private-x-server: no X server could start" >&2; exit 1; }

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
