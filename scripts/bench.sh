#!/usr/bin/env bash
# Builds and runs the benchmarks against a throw-away PostgreSQL cluster on a
# Unix socket in a temporary folder, stopped and removed at the end. Each
# benchmark prints its figures beside a reference measured in the same run.
#     scripts/bench.sh [arguments of bench_registro]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
. scripts/pg-lib.sh
avvia_cluster_temporaneo kanvatra-bench 55434

export QT_QPA_PLATFORM=offscreen
build/bench_registro "$@"
build/bench_report
build/bench_registro_articoli
build/bench_statistiche_clienti
build/bench_giacenza_magazzino
build/bench_magazzino_articolo
build/bench_giacenze
build/bench_ordini_cliente
build/bench_ordini_fornitore
build/bench_aggiungisaldo
build/bench_ddt_ingresso
build/bench_inventario
build/bench_tracciabilita
build/bench_distinta
build/bench_fattura
build/bench_creazione_fatture
build/bench_terminali_ingresso
build/bench_prelievi_produzione
build/bench_rilevazione_nc
build/bench_schedulatore_assistito
build/bench_gantt_commesse
build/bench_previsioni_vendita
build/bench_stato_produzione
build/bench_pianificazione_approvvigionamenti
build/bench_oee
build/bench_generazione_manutenzioni
build/bench_salvataggi_numerati
