#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds one build tree;
# QX_TARGET=name builds only that target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=${QX_JOBS:-$(nproc)}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs" ${QX_TARGET:+--target "$QX_TARGET"}
