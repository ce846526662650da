#!/bin/sh
# Builds the benchmarks (RelWithDebInfo, no sanitizers) in build/bench, runs them with
# interleaved repetitions and prints each performance goal with its measured ratio;
# the contention benchmark and its reference run in 5 processes of their own.
# Usage: scripts/bench.sh [repetitions]   (default 10)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
reps=${1:-10}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_BENCH=ON \
  -DQX_SANITIZE=OFF -DQX_TSAN=OFF >/dev/null
cmake --build "$build" --target bench_crc32 bench_propertybag \
  bench_expert_properties bench_firmware_acceptance bench_firmware_file_copy bench_firmware_long_line bench_firmware_pack_stream -j "$(nproc)" >/dev/null

out="$build/results"
mkdir -p "$out"
rm -f "$out"/*.json
run() {  # run EXECUTABLE OUTPUT_NAME [benchmark options...]
  bench=$1 name=$2; shift 2
  echo "running $name ($reps interleaved repetitions)" >&2
  "$build/bench/$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" >/dev/null
}
contention='BM_GetItemPropertiesThreads|BM_InheritingMutexReference'
run crc32/bench_crc32 bench_crc32
run propertybag/bench_propertybag bench_propertybag
run expert/bench_expert_properties bench_expert_properties --benchmark_filter="-$contention"
run expert/bench_firmware_acceptance bench_firmware_acceptance
run firmware/bench_firmware_file_copy bench_firmware_file_copy
run firmware/bench_firmware_long_line bench_firmware_long_line
run firmware/bench_firmware_pack_stream bench_firmware_pack_stream
# The one-thread request figure follows each process's memory layout, so the
# contention goals take the median over separate processes; each process measures
# the reference (one inheritance mutex held as long as its own single request) too.
for i in 1 2 3 4 5; do
  run expert/bench_expert_properties "contention-$i" --benchmark_filter="$contention"
done
python3 "$root/bench/report_goals.py" "$out"/*.json
