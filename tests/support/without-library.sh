#!/bin/sh
# Runs a command as on a system without a shared library: in a mount namespace of its own the
# library's file is covered by an empty one, which the dynamic loader refuses.
# Usage: without-library.sh LIBRARY COMMAND [ARGUMENT...]
# Exits 77, which CTest counts as skipped, where no mount namespace can be made (without root).
set -eu
library="$(readlink -f "$1")"
shift
[ -f "$library" ] || { echo "without-library: no such library: $library" >&2; exit 1; }
if ! unshare --mount true 2>/dev/null; then
  echo "without-library: no mount namespace can be made here" >&2
  exit 77
fi
exec unshare --mount sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$library" "$@"
