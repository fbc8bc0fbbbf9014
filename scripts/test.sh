#!/usr/bin/env bash
# Installs the dependencies, builds Vork with its tests (Debug, no link-time optimisation) and runs
# the whole test suite under a virtual display, with a throw-away home folder. Arguments after the
# options go to ctest.
#
#   scripts/test.sh [--sanitize address|thread] [ctest arguments]
#
# --sanitize builds with clang in a folder of its own (build-asan or build-tsan) with
# AddressSanitizer and UndefinedBehaviorSanitizer, or ThreadSanitizer; any report fails its test.
# VORK_JOBS sets the number of parallel build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: scripts/test.sh [--sanitize address|thread] [ctest arguments]" >&2
    exit 2
}

sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
    [ $# -ge 2 ] || usage
    sanitize="$2"
    shift 2
fi

build_dir=build-tests
configure=()
case "$sanitize" in
    "") scripts/install-deps.sh ;;
    address | thread)
        build_dir="build-${sanitize:0:1}san"
        scripts/install-deps.sh clang libclang-rt-14-dev
        export CC=clang CXX=clang++
        configure=(-DVORK_SANITIZE="$sanitize")
        export UBSAN_OPTIONS="print_stacktrace=1"
        # Full stacks on allocation, so that leak suppressions can name the framework function.
        export ASAN_OPTIONS="fast_unwind_on_malloc=0"
        export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
        ;;
    *) usage ;;
esac

jobs="${VORK_JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORK_BUILD_TESTS=ON "${configure[@]}"
cmake --build "$build_dir" -j "$jobs"

test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT

cd "$build_dir"
HOME="$test_home" xvfb-run -a ctest --output-on-failure -j "$jobs" "$@"
