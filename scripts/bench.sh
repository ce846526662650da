#!/bin/sh
# Builds the benchmarks (RelWithDebInfo, no sanitizers) in build/bench, runs them with
# interleaved repetitions and prints each performance goal with its measured ratio.
# Usage: scripts/bench.sh [repetitions]   (default 10)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
reps=${1:-10}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_BENCH=ON \
  -DQX_SANITIZE=OFF -DQX_TSAN=OFF >/dev/null
cmake --build "$build" --target bench_crc32 bench_propertybag \
  bench_expert_properties bench_firmware_acceptance bench_firmware_file_copy bench_firmware_long_line -j "$(nproc)" >/dev/null

out="$build/results"
mkdir -p "$out"
rm -f "$out"/*.json
for bench in crc32/bench_crc32 propertybag/bench_propertybag expert/bench_expert_properties \
  expert/bench_firmware_acceptance firmware/bench_firmware_file_copy firmware/bench_firmware_long_line; do
  name=$(basename "$bench")
  echo "running $name ($reps interleaved repetitions)" >&2
  "$build/bench/$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
done
python3 "$root/bench/report_goals.py" "$out"/*.json
