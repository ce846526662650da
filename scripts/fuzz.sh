#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the libFuzzer targets with clang in
# their own tree (build/fuzz, or $QX_FUZZ_BUILD) and runs each for SECONDS
# (default 60; 0 only builds) over its
# committed seed corpus. New inputs go to build/fuzz/corpus/<target>, so the
# committed seeds stay as they are; crashes are written to build/fuzz/crashes.
# CI runs `fuzz.sh 60`; the long campaign is scripts/fuzz-campaign.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_firmware_parser fuzz_settings_reader fuzz_firmware_roundtrip fuzz_utf8
  fuzz_json_scanner fuzz_driver_reply fuzz_firmware_agreement fuzz_signature_parser)
dir=${QX_FUZZ_BUILD:-$root/build/fuzz}
jobs=${QX_JOBS:-$(nproc)}

# Library code carries the coverage hooks and sanitizers too; only the fuzz
# targets themselves link the fuzzer's main.
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" >/dev/null
fi
cmake --build "$dir" --target "${targets[@]}" -j "$jobs"
# Zero seconds: build only (libFuzzer would take 0 as "no limit").
[ "$seconds" != 0 ] || exit 0

status=0
for target in "${targets[@]}"; do
  work="$dir/corpus/$target"
  crashes="$dir/crashes/$target"
  mkdir -p "$work" "$crashes"
  log="$dir/logs/$target.log"
  mkdir -p "$(dirname "$log")"
  echo "== $target for ${seconds}s (log: $log)"
  # The fuzzer's progress lines go to the log; a failure shows its end here.
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs|stat::number_of_executed_units' "$log" || tail -n 3 "$log"
  else
    status=1
    echo "!! $target failed; the end of its log:"
    tail -n 80 "$log"
  fi
done
exit $status
