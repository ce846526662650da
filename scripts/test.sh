#!/usr/bin/env bash
# Every test: the normal build, the AddressSanitizer + UndefinedBehaviorSanitizer
# build, the concurrency tests under ThreadSanitizer, then each fuzz target for a
# bounded time (QX_FUZZ_SECONDS, default 60). A suite fails when a test skips that
# tests/expected-skips.txt does not expect on this machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${QX_JOBS:-$(nproc)}
"$root/scripts/setup-deps.sh"

run_suite() {  # run_suite DIR [ctest args...]; the skip count is printed even when a test fails
  local dir=$1; shift
  local junit="$dir/ctest-results.xml" status=0
  rm -f "$junit"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --output-junit "$junit" "$@" || status=$?
  python3 "$root/scripts/check-skips.py" "$junit" "$root/tests/expected-skips.txt" || status=1
  return "$status"
}

echo "== normal build"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "$root/build/release"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$root/build/asan"

echo "== ThreadSanitizer build (concurrency tests)"
QX_TARGET=concurrency_tests \
  "$root/scripts/build.sh" "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TSAN=ON -DQX_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_suite "$root/build/tsan" -L concurrency

echo "== fuzzing: each libFuzzer target for ${QX_FUZZ_SECONDS:-60}s over its seed corpus"
"$root/scripts/fuzz.sh" "${QX_FUZZ_SECONDS:-60}"
