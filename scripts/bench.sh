#!/usr/bin/env bash
# Builds and runs the benchmarks against a throw-away PostgreSQL cluster on a
# Unix socket in a temporary folder, stopped and removed at the end. Each
# benchmark prints its figures beside a reference measured in the same run.
#     scripts/bench.sh [arguments of bench_registro]
# BENCH="bench_a bench_b" runs only those benchmarks (and builds only them).
set -euo pipefail
cd "$(dirname "$0")/.."

PROGRAMMI=(bench_registro bench_report bench_registro_articoli bench_statistiche_clienti bench_giacenza_magazzino
  bench_magazzino_articolo bench_giacenze bench_ordini_cliente bench_ordini_fornitore bench_aggiungisaldo
  bench_ddt_ingresso bench_inventario bench_tracciabilita bench_distinta bench_fattura bench_creazione_fatture
  bench_terminali_ingresso bench_prelievi_produzione bench_rilevazione_nc bench_schedulatore_assistito
  bench_gantt_commesse bench_previsioni_vendita bench_stato_produzione bench_pianificazione_approvvigionamenti
  bench_oee bench_generazione_manutenzioni bench_salvataggi_numerati)
if [ -n "${BENCH:-}" ]; then read -ra PROGRAMMI <<< "$BENCH"; fi

scripts/setup.sh "${PROGRAMMI[@]}"
. scripts/pg-lib.sh
avvia_cluster_temporaneo kanvatra-bench 55434

export QT_QPA_PLATFORM=offscreen
for p in "${PROGRAMMI[@]}"; do
  if [ "$p" = bench_registro ]; then "build/$p" "$@"; else "build/$p"; fi
done
