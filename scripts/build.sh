#!/usr/bin/env bash
# Configures and builds into build/ (Release): every target, or only the ones named
# (scripts/build.sh kalvis builds the application alone).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
if [ $# -gt 0 ]; then
  cmake --build build -j2 --target "$@"
else
  cmake --build build -j2
fi
