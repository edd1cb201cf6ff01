#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; fails when a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
# The server tests get a throwaway PostgreSQL cluster, stopped at the end even on failure.
pgdir=$(mktemp -d /tmp/kalvis-pgtest.XXXXXX)
chmod 755 "$pgdir"
cluster_script=$PWD/scripts/pgcluster.sh
trap 'bash "$cluster_script" stop "$pgdir"' EXIT
cluster_env=$(bash "$cluster_script" start "$pgdir")
eval "$cluster_env"
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
