#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
set -euo pipefail
packages=(g++ cmake make pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev sqlite3 libzip-dev libsodium-dev
          libbenchmark-dev zip unzip xvfb xauth poppler-utils qt6-translations-l10n fonts-dejavu-core
          libqt6sql6-psql libpq-dev qt6-charts-dev postgresql clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
