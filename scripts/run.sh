#!/usr/bin/env bash
# Runs the program on a private PostgreSQL cluster of this user. On first use
# it creates the cluster, the database "kanvatra" with the schema and the demo
# data, and a login; every run builds the program and the admin tool (the
# tests are the test command's), applies missing schema scripts, writes
# Kanvatra.INI beside the executable when it has none, starts the cluster when
# it is not running, and starts the program (under Xvfb when there is no
# display). When the program closes, the cluster a run started is stopped,
# unless another run's program or another client still uses it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh kanvatra kanvatra-admin
. scripts/pg-lib.sh

if [ "$(id -u)" -eq 0 ]; then base=/var/lib/kanvatra; else base="${XDG_DATA_HOME:-$HOME/.local/share}/kanvatra"; fi
porta="${KVA_PORTA:-54320}"
dati="$base/pgdata"
servizio="$base/servizio"              # socket and log, owned by the cluster's user
avviato="$base/cluster-avviato.flag"   # the cluster runs because a run started it
mkdir -p "$base"
chmod 755 "$base"
cartella_del_cluster "$servizio"

# The last run out stops the cluster: one that a run started, no other run
# holds the lock, and no other client (a program started by hand, psql) is
# connected.
ferma_se_ultimo() {
  [ -f "$avviato" ] || return 0
  flock -n -x "$uso" || return 0
  local altri
  altri=$(PGPASSWORD="$(cat "$base/postgres.pw")" "$PGBIN/psql" -h localhost -p "$porta" -U postgres -d postgres \
    -Atc "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()" \
    2>/dev/null) || altri=0
  if [ "${altri:-0}" -gt 0 ]; then
    echo "Il cluster PostgreSQL resta avviato: altre connessioni aperte ($altri)"
    return 0
  fi
  come_postgres "$PGBIN/pg_ctl" -D "$dati" -m fast -w stop >/dev/null && rm -f "$avviato"
}

# Every run holds the lock shared until it ends.
exec {uso}>"$base/uso.lock"
flock -s "$uso"
trap ferma_se_ultimo EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if [ ! -f "$dati/PG_VERSION" ]; then
  echo "Creo il cluster PostgreSQL in $dati"
  password_casuale > "$base/postgres.pw"
  chmod 600 "$base/postgres.pw"
  crea_cluster "$dati" "$base/postgres.pw"
fi
if ! come_postgres "$PGBIN/pg_ctl" -D "$dati" status >/dev/null 2>&1; then
  come_postgres "$PGBIN/pg_ctl" -D "$dati" -l "$servizio/postgres.log" -w start \
    -o "-p $porta -k $servizio -c listen_addresses=localhost" >/dev/null
  touch "$avviato"
fi

export PGHOST=localhost PGPORT="$porta" PGUSER=postgres PGPASSWORD="$(cat "$base/postgres.pw")"
build/kanvatra-admin prepara kanvatra --demo

credenziali="$base/credenziali-demo.txt"
if [ ! -f "$credenziali" ]; then
  password_demo="$(password_casuale)"
  KVA_PASSWORD_UTENTE="$password_demo" build/kanvatra-admin crea-utente kanvatra amministratore \
    --nome-completo "Amministratore" --livello 9 --amministratore
  printf 'Utente: amministratore\nPassword: %s\n' "$password_demo" > "$credenziali"
  chmod 600 "$credenziali"
fi
# The sales user of the demo group "Vendite" (db/demo/0900_diritti_demo.sql).
if ! grep -q '^Utente: vendite$' "$credenziali"; then
  password_vendite="$(password_casuale)"
  KVA_PASSWORD_UTENTE="$password_vendite" build/kanvatra-admin crea-utente kanvatra vendite \
    --nome-completo "Ufficio Vendite" --livello 1
  printf 'Utente: vendite\nPassword: %s\n' "$password_vendite" >> "$credenziali"
fi
unset PGPASSWORD

if [ ! -f build/Kanvatra.INI ]; then
  printf '[DATABASE]\nHostName=localhost\nDatabase=kanvatra\nPort=%s\n\n[IMPOSTAZIONI]\nDebug SQL=0\n' "$porta" \
    > build/Kanvatra.INI
fi

echo "Accesso dimostrativo (da $credenziali):"
cat "$credenziali"
# The program does not inherit the lock: a process it leaves behind must not
# keep the cluster up.
esito=0
if [ -n "${DISPLAY:-}" ]; then
  build/kanvatra {uso}>&- || esito=$?
else
  xvfb-run -a build/kanvatra {uso}>&- || esito=$?
fi
exit "$esito"
