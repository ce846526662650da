#!/usr/bin/env bash
# The main job: builds the plug-in, the simulated controller and the host tools,
# then runs the host tool against the simulated controller, builds a firmware file
# for it with qxfw and applies it with qxhost update.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/scripts/run-demo.sh" "$root/build/release"
