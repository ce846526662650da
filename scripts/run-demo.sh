#!/usr/bin/env bash
# Runs the host tool against a built tree and the simulated controller: identity,
# items, properties, self test and update status; then builds a firmware file for
# the simulated controller, checks it and applies it. Usage: run-demo.sh BUILD_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
host="$build/bin/qxhost"
fwtool="$build/bin/qxfw"
for tool in "$host" "$fwtool"; do
  if [ ! -x "$tool" ]; then
    echo "run-demo: $tool is missing; build the qxhost and qxfw targets first" >&2
    exit 1
  fi
done
# The plug-in finds the simulated driver and the stand-in lock service through the
# loader's normal search; it has no run path of its own.
export LD_LIBRARY_PATH="$build/simulations:$build/simulations/syslatch${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The simulated controller's update must not tell this machine it needs a reboot:
# qxhost keeps its lock, pending-reboot record and history in the demo's folder.
export QXHOST_ROOT="$work/state"
for command in info items props selftest status; do
  echo "== qxhost $command"
  "$host" "$command"
  echo
done

# A firmware file for the simulated controller (model and installed version are
# its defaults), one version newer than what it runs.
model="QX C-7200"
installed="21.8.0f158"
version="21.8.1f1"
printf 'QX demo firmware image\n' >"$work/payload"
firmware="$work/qxc7200-$version.bin"
echo "== qxfw pack (model $model, version $version)"
"$fwtool" pack --payload "$work/payload" --format 4 --model "$model" --version "$version" -o "$firmware"
echo
echo "== qxfw inspect"
"$fwtool" inspect "$firmware" --model "$model" --installed "$installed"
echo
echo "== qxhost check"
"$host" check "$firmware"
echo
echo "== qxhost update"
marker=/etc/qxonic/share/config.cdf
if "$host" update "$firmware"; then
  echo
  echo "== qxhost locks"
  "$host" locks
  echo
  echo "== qxhost status --exit-code (a new process: the pending reboot is qxhost's own record)"
  "$host" status --exit-code || echo "(exit code $?: the update waits for a reboot)"
  echo
  echo "== qxhost history"
  "$host" history
elif [ "$(id -u)" -ne 0 ] && [ ! -e "$marker" ]; then
  echo
  echo "run-demo: the plug-in refused the update because this is not root: without $marker"
  echo "          only root may update the firmware. Run the demo as root (sudo scripts/demo.sh) to see it applied."
else
  exit 1
fi
