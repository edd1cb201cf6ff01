#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: pgcluster.sh start DIR | stop DIR.
# It listens only on a Unix socket inside DIR and trusts local connections; "start" prints
# the variables the server tests read (KALVIS_TEST_PGHOST, KALVIS_TEST_PGPORT, KALVIS_TEST_PGUSER).
set -euo pipefail
action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
bindir=${PG_BINDIR:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
port=${KALVIS_TEST_PGPORT:-5432}

# The server refuses to run as root: CI runs as root, so the cluster belongs to postgres.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; exit 1; }
  # Nothing here needs to survive a crash: no fsync, for speed.
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" \
    >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  echo "export KALVIS_TEST_PGHOST='$dir' KALVIS_TEST_PGPORT=$port KALVIS_TEST_PGUSER=postgres"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
