#!/usr/bin/env bash
# Installs what is missing, builds every module, its tests and the benchmarks with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests. The benchmarks are built, never run here (bench/run.sh runs
# them in an optimised tree), so that a change that breaks one fails CI.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# -g1 keeps the line tables and function names that the sanitizers' reports need, and compiles about a fifth
# faster than full debug information.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DORLIX_SANITIZE=ON \
  -DORLIX_BUILD_BENCHMARKS=ON
cmake --build build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The slowest test (a 2,000-note bootstrap between two devices) takes about 100 s under the sanitizers; the
# limit leaves three times that, so a test that hangs costs minutes, not ten.
ctest --test-dir build/test --output-on-failure --timeout 300 -j "$(nproc)" "$@"
