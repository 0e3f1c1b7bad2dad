#!/usr/bin/env bash
# Builds and runs every test against a throw-away PostgreSQL cluster that
# listens only on a Unix socket in a temporary folder; the cluster is stopped
# and removed at the end, also when tests fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/pg-lib.sh

tmp=$(mktemp -d /tmp/kanvatra-test.XXXXXX)
cartella_del_cluster "$tmp"; chmod 755 "$tmp"
dati="$tmp/dati"
socket="$tmp/socket"
porta=55432
cartella_del_cluster "$socket"; chmod 755 "$socket"
password_casuale > "$tmp/pw"
chmod 600 "$tmp/pw"
crea_cluster "$dati" "$tmp/pw"

ferma() {
  come_postgres "$PGBIN/pg_ctl" -D "$dati" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap ferma EXIT

come_postgres "$PGBIN/pg_ctl" -D "$dati" -l "$tmp/postgres.log" -w start \
  -o "-k $socket -p $porta -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null

export PGHOST="$socket" PGPORT="$porta" PGUSER=postgres PGPASSWORD="$(cat "$tmp/pw")"
# The admin tool must bring a database up from nothing.
build/kanvatra-admin prepara kva_controllo --demo >/dev/null
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
