#!/usr/bin/env bash
# Starts the real program with a WAV on its command line, confirms the import naming sheet with
# Return, hands a second file over from a second launch, quits with SIGTERM and checks that the
# library was saved. Run under its own X server: xvfb-run -a smoke.sh <program>.
set -euo pipefail

program="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/orvanthe-smoke.XXXXXX")"
pid=""
cleanup()
{
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "smoke: $*" >&2; exit 1; }

# Polls a condition every 0.1 s for at most the given seconds.
waitFor()
{
  local seconds="$1"; shift
  for _ in $(seq $((seconds * 10))); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

export ORVANTHE_LIBRARY_ROOT="$work/library"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work/home"
mkdir -p "$ORVANTHE_LIBRARY_ROOT" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$HOME"
document="$ORVANTHE_LIBRARY_ROOT/library.json"

sox -q -n -r 44100 -c 1 -b 16 "$work/Smoke Take.wav" synth 1 sine 440
sox -q -n -r 44100 -c 1 -b 16 "$work/Second Take.wav" synth 1 sine 220

"$program" "$work/Smoke Take.wav" > "$work/out.log" 2>&1 &
pid=$!

window=""
findWindow() { window="$(xdotool search --all --onlyvisible --pid "$pid" --name Orvanthe 2>/dev/null | tail -n 1)"; [ -n "$window" ]; }
waitFor 60 findWindow || fail "no window appeared"

inDocument() { [ -f "$document" ] && grep -q "$1" "$document"; }
# Focus and a click on the dimmed area beside the sheet make the window take keys without a
# window manager; the overlay swallows that click.
# Looks the window up again each time: a short-lived window may have matched before.
pressReturn()
{
  findWindow || fail "the window went away"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 300 300 click 1 2>/dev/null || true
  sleep 1
  xdotool key Return
}

# On a loaded machine the sheet can come up after a Return was already pressed, so Return is
# pressed again until the track is saved. A Return too many opens the info sheet, which the next
# Return closes: the loop still ends with the track in the library.
confirmUntilSaved()
{
  for _ in 1 2 3 4 5 6; do
    pressReturn
    waitFor 10 inDocument "$1" && return 0
  done
  return 1
}

# The file waits on the naming sheet: nothing reaches the library until Return confirms it.
sleep 2
inDocument "Smoke Take" && fail "imported without the naming sheet"
confirmUntilSaved "Smoke Take" || fail "the first track never reached the library document"

# A second launch on the same library hands its file over and exits at once.
timeout 30 "$program" "$work/Second Take.wav" > "$work/second.log" 2>&1 || fail "the second launch failed"
kill -0 "$pid" || fail "the first program went away"
sleep 1
confirmUntilSaved "Second Take" || fail "the handed-over track never reached the library document"

kill -TERM "$pid"
status=0
waitFor 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "no exit after SIGTERM"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || { cat "$work/out.log" >&2; fail "exit status $status"; }
grep -q "Smoke Take" "$document" && grep -q "Second Take" "$document" || fail "the library was not saved"

# Without a display it says so and exits, leaving the library as it was. An empty DISPLAY means
# :0 to JUCE, where another test's X server may be running; no server takes so high a number.
status=0
DISPLAY=:65534 timeout 30 "$program" > "$work/no-display.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/no-display.log" >&2; fail "exit status $status without a display"; }
grep -q "needs a graphical display" "$work/no-display.log" || fail "no message without a display"
grep -q "Second Take" "$document" || fail "the library changed without a display"
echo "smoke: passed"
