#!/usr/bin/env bash
# Installs the dependencies, builds Vork with its tests (Debug, no link-time optimisation) and runs
# the whole test suite under a virtual display, with a throw-away home folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=build-tests
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORK_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$(nproc)"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT

cd "$build_dir"
HOME="$test_home" xvfb-run -a ctest --output-on-failure -j "$(nproc)" "$@"
