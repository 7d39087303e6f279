#!/bin/sh
# Runs a command with ORVANTHE_TEST_SMALL_DISK naming a tmpfs of SIZE (mount's size option) of
# its own, in a mount namespace of its own, so that a test can fill the disk up.
# Usage: on-small-disk.sh SIZE COMMAND [ARGUMENT...]
# Exits 77, which CTest counts as skipped, where no tmpfs can be mounted so (without root).
set -eu
size="$1"
shift
folder="$(mktemp -d)"
if ! unshare --mount mount -t tmpfs -o size="$size" tmpfs "$folder" 2>/dev/null; then
  rmdir "$folder"
  echo "on-small-disk: no tmpfs can be mounted here" >&2
  exit 77
fi
status=0
ORVANTHE_TEST_SMALL_DISK="$folder" unshare --mount \
  sh -c 'mount -t tmpfs -o size="$0" tmpfs "$1" && shift && exec "$@"' "$size" "$folder" "$@" || status=$?
rmdir "$folder"
exit "$status"
