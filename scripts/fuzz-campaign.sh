#!/usr/bin/env bash
# fuzz-campaign.sh [SECONDS] [TARGET...]: the long fuzzing campaign, outside CI.
# Each target (default: all six) runs for SECONDS (default 3600, one hour)
# with libFuzzer's fork mode on every core (QX_JOBS to change that), starting
# from the committed seeds plus what earlier campaigns found. The whole
# campaign therefore takes targets x SECONDS; for one hour in all, pass
# SECONDS=600. Found inputs go to <build>/campaign/corpus/<target> (kept from
# run to run), crashes to <build>/campaign/crashes/<target>; the last status
# line of each target (executions, coverage, crashes) is appended to
# <build>/campaign/summary.txt. A crash is a finding: reproduce it with
#   <build>/fuzz/<target> <crash file>
# and, once fixed, add the file to fuzz/corpus/<target> so the plain build
# replays it as a test. Builds the targets like scripts/fuzz.sh (same tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_firmware_parser fuzz_settings_reader fuzz_firmware_roundtrip fuzz_utf8
  fuzz_json_scanner fuzz_driver_reply fuzz_signature_parser)
dir=${QX_FUZZ_BUILD:-$root/build/fuzz}
jobs=${QX_JOBS:-$(nproc)}

# Build only: zero seconds of fuzzing.
QX_FUZZ_BUILD="$dir" QX_JOBS="$jobs" "$root/scripts/fuzz.sh" 0 "${targets[@]}" >/dev/null

campaign="$dir/campaign"
mkdir -p "$campaign"
status=0
for target in "${targets[@]}"; do
  work="$campaign/corpus/$target"
  crashes="$campaign/crashes/$target"
  log="$campaign/$target.log"
  mkdir -p "$work" "$crashes"
  echo "== $target: ${seconds}s on $jobs processes (log $log)"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/$target" -fork="$jobs" -ignore_crashes=1 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1 || status=1
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  found=$(find "$crashes" -type f | wc -l)
  echo "$(date -u +%FT%TZ) $target ${seconds}s x $jobs: ${last:-no status line} | crash files: $found" |
    tee -a "$campaign/summary.txt"
  ((found == 0)) || status=1
done
exit $status
