#!/usr/bin/env bash
# Builds with Qt 6 in build-qt6/ and runs every test under the offscreen platform. Lean on
# purpose (CI runs it after tools/test.sh): Debug without the sanitizers and without the fuzz
# targets and benchmarks; a compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --qt6
cmake -S . -B build-qt6 -DCMAKE_BUILD_TYPE=Debug -DTAVIK_QT_VERSION=6 -DTAVIK_BUILD_TESTS=ON \
  -DTAVIK_SANITIZE=OFF -DTAVIK_FUZZ=OFF -DTAVIK_BUILD_BENCHMARKS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build build-qt6 -j"$(nproc)"
cd build-qt6
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
