# Helpers for the scripts that drive the real program on an X server of their own; sourced, after
# `name` (the script's name in messages) and `program` are set. Makes `$work`, a folder removed
# on exit together with the program, and `cleanupMore`, which a script may redefine.
work="$(mktemp -d "${TMPDIR:-/tmp}/orvanthe-$name.XXXXXX")"
pid=""
window=""
cleanupMore() { :; }
cleanup()
{
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  cleanupMore
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "$name: $*" >&2; [ -f "$work/out.log" ] && cat "$work/out.log" >&2; exit 1; }

# Polls a condition every 0.1 s for at most the given seconds, however long each look takes.
waitFor()
{
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Gives the program a library and user folders of its own under $work/<folder>.
useFolders()
{
  export ORVANTHE_LIBRARY_ROOT="$work/$1/library"
  export XDG_DATA_HOME="$work/$1/data" XDG_CONFIG_HOME="$work/$1/config" HOME="$work/$1/home"
  mkdir -p "$ORVANTHE_LIBRARY_ROOT" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$HOME"
  document="$ORVANTHE_LIBRARY_ROOT/library.json"
}

findWindow() { window="$(xdotool search --all --onlyvisible --pid "$pid" --name Orvanthe 2>/dev/null | tail -n 1)"; [ -n "$window" ]; }

inDocument() { [ -f "$document" ] && grep -q "$1" "$document"; }

# A checksum of what the screen shows of the window in a rectangle (x y width height from the
# window's corner), without the pointer: it changes when the program paints something else there.
windowPart()
{
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size "$3x$4" -i "$DISPLAY+$((X + $1)),$((Y + $2))" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 - | md5sum
}

# Whether the window shows something else in a rectangle than the checksum taken there before:
# partChanged CHECKSUM X Y WIDTH HEIGHT.
partChanged() { [ "$(windowPart "${@:2}")" != "$1" ]; }

# Ends the program with SIGTERM, as a desktop session does, and expects a clean exit.
quit()
{
  kill -TERM "$pid"
  waitFor 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "no exit after SIGTERM"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status"
}
