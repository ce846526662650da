#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures and builds one build tree;
# QX_TARGET=name builds only that target. The tree remembers the options it was
# configured with and is configured afresh when they change, so an option left
# out is left out of the cache too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=${QX_JOBS:-$(nproc)}
options=$(printf '%q ' "$@")
stamp="$dir/qx-build-options.txt"
if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$options" ]; then
  rm -f "$stamp"
  cmake --fresh -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  printf '%s\n' "$options" >"$stamp"
fi
cmake --build "$dir" -j "$jobs" ${QX_TARGET:+--target "$QX_TARGET"}
