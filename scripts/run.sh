#!/usr/bin/env bash
# Installs what is missing, builds Orlix optimised, and runs it. Extra arguments go to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLIX_BUILD_TESTS=OFF
cmake --build build/release --target orlix
exec build/release/apps/desktop/orlix "$@"
