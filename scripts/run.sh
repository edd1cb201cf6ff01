#!/usr/bin/env bash
# Installs what is missing, builds the application alone (the tests and benchmarks are built by
# scripts/test.sh) and starts it; its data lives beside build/kalvis.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh kalvis
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pas d'écran (DISPLAY vide) : le programme démarre sur un écran virtuel (Xvfb), invisible."
  echo "Pour l'arrêter : Ctrl+C dans ce terminal."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/kalvis
fi
exec ./build/kalvis
