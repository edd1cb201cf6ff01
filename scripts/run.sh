#!/usr/bin/env bash
# Installs what is missing, builds the application alone (the tests and benchmarks are built by
# scripts/test.sh) and starts it; its data lives beside build/kalvis. With --demo, see below.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh kalvis
program=./build/kalvis
# --demo: a copy of the program in build/demo, on ten years of generated data (made once, when
# build/demo/D1000 is empty); the program's own data beside build/kalvis is left alone.
if [ "${1:-}" = "--demo" ]; then
  bash scripts/build.sh tool_generate
  mkdir -p build/demo
  cp build/kalvis build/demo/kalvis
  if [ -z "$(ls -A build/demo/D1000 2>/dev/null)" ]; then
    echo "Génération de dix ans de données dans build/demo/D1000 (une seule fois, quelques minutes)..."
    ./build/bench/tool_generate build/demo 20261212
  fi
  program=./build/demo/kalvis
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pas d'écran (DISPLAY vide) : le programme démarre sur un écran virtuel (Xvfb), invisible."
  echo "Pour l'arrêter : Ctrl+C dans ce terminal."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
fi
exec "$program"
