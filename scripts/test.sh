#!/usr/bin/env bash
# Builds and runs every test against a throw-away PostgreSQL cluster that
# listens only on a Unix socket in a temporary folder; the cluster is stopped
# and removed at the end, also when tests fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/pg-lib.sh
avvia_cluster_temporaneo kanvatra-test 55432

# The admin tool must bring a database up from nothing.
build/kanvatra-admin prepara kva_controllo --demo >/dev/null
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
