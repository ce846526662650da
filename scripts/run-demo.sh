#!/usr/bin/env bash
# Runs the host tool against a built tree: run-demo.sh BUILD_DIR.
# The simulated controller driver is found in BUILD_DIR/simulations.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
host="$build/bin/qxhost"
if [ ! -x "$host" ]; then
  echo "run-demo: $host is missing; build the qxhost target first" >&2
  exit 1
fi
export LD_LIBRARY_PATH="$build/simulations${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
echo "== qxhost info"
"$host" info
echo "== qxhost items"
"$host" items
