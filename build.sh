#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds the plug-in, its tools and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"

tools/setup.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"
