#!/usr/bin/env bash
# The real program with its library on a small disk that fills up after the start: Ctrl+Q asks
# before the edits are lost, Return tries again (and asks again while the disk is full), and a
# SIGTERM ends the program without asking, saying on standard error what was lost. With nothing
# edited since the last save, neither asks nor says anything. Run on a small
# disk and an X server of its own:
#   tests/support/on-small-disk.sh 4m tests/support/private-x-server.sh 1600x1000x24
#     unsaved-at-quit.sh <program>
set -euo pipefail

program="$1"
name=unsaved-at-quit
. "$(dirname "$0")/program-under-test.sh"
useFolders quit
disk="$ORVANTHE_TEST_SMALL_DISK"
export ORVANTHE_LIBRARY_ROOT="$disk/library"
document="$ORVANTHE_LIBRARY_ROOT/library.json"
mkdir -p "$ORVANTHE_LIBRARY_ROOT"
cleanupMore() { rm -f "$disk/filler"; }

fillDisk() { dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null || true; }
findQuestion()
{
  question="$(xdotool search --all --onlyvisible --pid "$pid" --name "Your changes are not saved" 2>/dev/null | tail -n 1)"
  [ -n "$question" ]
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

# An edit the program saves: "v" shows the video panel.
start()
{
  "$program" > "$work/out.log" 2>&1 &
  pid=$!
  waitFor 60 findWindow || fail "no window appeared"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 800 300 click 1
}

start
fillDisk
xdotool key v
xdotool key ctrl+q
waitFor 30 findQuestion || fail "Ctrl+Q on a full disk asked nothing"
ended && fail "the program ended without asking"

# Return tries again; the disk is still full, so the question says so again.
window="$question"
before="$(windowPart 0 0 400 80)"
xdotool key Return
waitFor 30 partChanged "$before" 0 0 400 80 || fail "Return did not try again"
findQuestion || fail "the question went away while the edit is unsaved"
ended && fail "the program ended with the edit unsaved"

# Room again: Return saves and quits.
rm -f "$disk/filler"
xdotool key Return
waitFor 30 ended || fail "no exit after the save succeeded"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '"videoVisible": true' "$document" || fail "the edit was not saved"

# A log-out waits for no answer: one try, then the program ends and says what was lost. First an
# edit saved with room to spare ("v" hides the video panel again), then one on the full disk.
start
xdotool key v
hidden() { ! grep -q '"videoVisible"' "$document"; }
waitFor 30 hidden || fail "the edit was not saved with room on the disk"
fillDisk
xdotool key v
quit
grep -q "changes made since it was last saved are lost" "$work/out.log" || fail "nothing said about the lost edit"
grep -q "No space left on device" "$work/out.log" || fail "the reason was not given"
hidden || fail "the library document was damaged"

# Nothing edited since the library was last saved: on a full disk, Ctrl+Q ends the program at once
# and a log-out says nothing of lost changes. Each run first saves an edit with room to spare, so
# that its backup is taken: the backup's rename would otherwise free the room of the one before.
shown() { grep -q '"videoVisible": true' "$document"; }
rm -f "$disk/filler"
start
xdotool key v
waitFor 30 shown || fail "the edit was not saved with room on the disk"
fillDisk
xdotool key ctrl+q
waitFor 30 ended || { findQuestion && fail "Ctrl+Q asked about changes that are all saved"; fail "no exit after Ctrl+Q"; }
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
rm -f "$disk/filler"
start
xdotool key v
waitFor 30 hidden || fail "the edit was not saved with room on the disk"
fillDisk
quit
grep -q "lost" "$work/out.log" && fail "a log-out spoke of lost changes with nothing unsaved"
hidden || fail "the library document was damaged"
echo "$name: passed"
