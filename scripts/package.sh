#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds a release tree (default build/package) laid out for
# /usr and makes the Debian packages there with CPack:
#   qxcntsae, qxcntsae-tools, qxcntsae-simulated-controller (*.deb in BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-$root/build/package}")  # cpack runs inside it
jobs=${QX_JOBS:-$(nproc)}
"$root/scripts/setup-deps.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j "$jobs"
(cd "$dir" && cpack -G DEB --config "$dir/CPackConfig.cmake")
ls -1 "$dir"/*.deb
