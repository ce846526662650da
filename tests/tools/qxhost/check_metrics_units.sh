#!/usr/bin/env bash
# check_metrics_units.sh SYSTEMD_ANALYZE SERVICE_IN TIMER QXHOST SCRATCH: systemd
# accepts the metrics service and timer without a word of complaint. The service is
# checked with the built qxhost in ExecStart, since systemd wants the program to exist.
set -euo pipefail
analyze=$1 service_in=$2 timer=$3 qxhost=$4 scratch=$5
[ -x "$analyze" ] || { echo "FAIL: systemd-analyze is not installed (Debian package systemd; scripts/setup-deps.sh installs it)" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
sed "s|@QX_QXHOST@|$qxhost|" "$service_in" >"$scratch/qxcntsae-metrics.service"
cp "$timer" "$scratch/qxcntsae-metrics.timer"
grep -q "^ExecStart=$qxhost metrics --textfile " "$scratch/qxcntsae-metrics.service" ||
  { echo "FAIL: the service does not run qxhost metrics --textfile" >&2; exit 1; }
# The manual page is installed with the package, not in the build tree.
if ! "$analyze" verify --man=no "$scratch/qxcntsae-metrics.service" "$scratch/qxcntsae-metrics.timer" \
    >"$scratch/verify.log" 2>&1 || [ -s "$scratch/verify.log" ]; then
  cat "$scratch/verify.log" >&2
  echo "FAIL: systemd-analyze verify complains about the metrics units" >&2
  exit 1
fi
echo "the metrics service and timer verify"
