#!/usr/bin/env bash
# Runs the host tool against a built tree and the simulated controller:
# identity, items, properties, self test and update status. Usage: run-demo.sh BUILD_DIR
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
# The plug-in finds the simulated driver through the loader's normal search.
export LD_LIBRARY_PATH="$build/simulations${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
for command in info items props selftest status; do
  echo "== qxhost $command"
  "$host" "$command"
  echo
done
