#!/usr/bin/env bash
# Starts the real program with a WAV on its command line, confirms the import naming sheet with
# Return, hands a second file over from a second launch, quits with SIGTERM and checks that the
# library was saved. Run under its own X server: tests/support/private-x-server.sh 1600x1000x24
# smoke.sh <program>.
set -euo pipefail

program="$1"
name=smoke
. "$(dirname "$0")/program-under-test.sh"
useFolders smoke

sox -q -n -r 44100 -c 1 -b 16 "$work/Smoke Take.wav" synth 1 sine 440
sox -q -n -r 44100 -c 1 -b 16 "$work/Second Take.wav" synth 1 sine 220

"$program" "$work/Smoke Take.wav" > "$work/out.log" 2>&1 &
pid=$!

waitFor 60 findWindow || fail "no window appeared"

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

quit
grep -q "Smoke Take" "$document" && grep -q "Second Take" "$document" || fail "the library was not saved"

# The window's memory: no System V segment of the program lets group or others in, and none
# outlives the program when it is killed. Field 3 of the kernel's list is the mode in octal, 5 the
# creator's pid.
segmentsOf() { awk -v creator="$1" 'NR > 1 && $5 == creator' /proc/sysvipc/shm; }
"$program" > "$work/killed.log" 2>&1 &
pid=$!
waitFor 60 findWindow || fail "no window appeared for the kill"
sleep 1
open="$(segmentsOf "$pid" | awk 'substr($3, length($3) - 1) != "00"')"
[ -z "$open" ] || fail "segments open to group or others: $open"
killed="$pid"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
noneLeft() { [ -z "$(segmentsOf "$killed")" ]; }
waitFor 5 noneLeft || fail "segments left after kill -9: $(segmentsOf "$killed")"

# Without a display it says so and exits, leaving the library as it was. The display named is one
# that cannot exist: an empty DISPLAY would mean :0 to the program, where another server may run.
status=0
DISPLAY=/nonexistent/orvanthe-smoke:0 timeout 30 "$program" > "$work/no-display.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || { cat "$work/no-display.log" >&2; fail "exit status $status without a display"; }
grep -q "needs a graphical display" "$work/no-display.log" || fail "no message without a display"
grep -q "Second Take" "$document" || fail "the library changed without a display"
echo "smoke: passed"
