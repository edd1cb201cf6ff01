#!/usr/bin/env bash
# Installs what is missing, builds and starts the application (its data lives beside build/kalvis).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ./build/kalvis
fi
exec ./build/kalvis
