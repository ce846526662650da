#!/usr/bin/env bash
# check_verify_unit.sh SYSTEMD_ANALYZE SERVICE_IN QXHOST SCRATCH: systemd accepts
# the boot service that runs qxhost verify, a oneshot after the local file systems
# and before multi-user.target. Checked with the built qxhost in ExecStart, since
# systemd wants the program to exist.
set -euo pipefail
analyze=$1 service_in=$2 qxhost=$3 scratch=$4
[ -x "$analyze" ] || { echo "FAIL: systemd-analyze is not installed (Debian package systemd; scripts/setup-deps.sh installs it)" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
unit="$scratch/qxcntsae-verify.service"
sed "s|@QX_QXHOST@|$qxhost|" "$service_in" >"$unit"
for line in "ExecStart=$qxhost verify" "Type=oneshot" "After=local-fs.target" "Before=multi-user.target" \
    "WantedBy=multi-user.target"; do
  grep -qx "$line" "$unit" || { echo "FAIL: the verify service lacks $line" >&2; exit 1; }
done
# The manual page is installed with the package, not in the build tree.
if ! "$analyze" verify --man=no "$unit" >"$scratch/verify.log" 2>&1 || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log" >&2
  echo "FAIL: systemd-analyze verify complains about the verify service" >&2
  exit 1
fi
echo "the verify service verifies"
