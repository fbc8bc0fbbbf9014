#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; extra arguments go to Google Benchmark
# (for example --benchmark_filter=Generate).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=build-bench
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORK_BUILD_TESTS=OFF -DVORK_BUILD_PLUGIN=OFF -DVORK_BUILD_BENCH=ON
cmake --build "$build_dir" --target vork_bench vork_analyse vork_host_sweep -j "$(nproc)"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
HOME="$test_home" "$build_dir/bench/vork_bench" "$@"
