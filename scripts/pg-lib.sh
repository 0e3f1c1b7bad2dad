# Shared by the run and test scripts: a private PostgreSQL 15 cluster.
# As root, initdb and pg_ctl run as the "postgres" user (initdb refuses root).
PGBIN=/usr/lib/postgresql/15/bin

come_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# Gives a folder to the user that runs the cluster.
cartella_del_cluster() {
  mkdir -p "$1"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$1"; fi
  chmod 700 "$1"
}

# crea_cluster DATADIR PASSWORDFILE: the superuser "postgres" with the password
# in PASSWORDFILE, password authentication (scram-sha-256) for every client.
crea_cluster() {
  cartella_del_cluster "$1"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$2"; fi
  come_postgres "$PGBIN/initdb" -D "$1" -U postgres --auth=scram-sha-256 \
    --pwfile="$2" -E UTF8 --locale=C.UTF-8 >/dev/null
}

password_casuale() {
  head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20
}

# avvia_cluster_temporaneo PREFISSO PORTA: a throw-away cluster listening only
# on a Unix socket in a new temporary folder, stopped and removed when the
# script exits (also on failure); exports PGHOST, PGPORT, PGUSER, PGPASSWORD.
avvia_cluster_temporaneo() {
  KVA_TMP=$(mktemp -d "/tmp/$1.XXXXXX")
  cartella_del_cluster "$KVA_TMP"; chmod 755 "$KVA_TMP"
  local socket="$KVA_TMP/socket"
  cartella_del_cluster "$socket"; chmod 755 "$socket"
  password_casuale > "$KVA_TMP/pw"
  chmod 600 "$KVA_TMP/pw"
  crea_cluster "$KVA_TMP/dati" "$KVA_TMP/pw"
  trap ferma_cluster_temporaneo EXIT
  come_postgres "$PGBIN/pg_ctl" -D "$KVA_TMP/dati" -l "$KVA_TMP/postgres.log" -w start \
    -o "-k $socket -p $2 -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" >/dev/null
  export PGHOST="$socket" PGPORT="$2" PGUSER=postgres PGPASSWORD="$(cat "$KVA_TMP/pw")"
}

ferma_cluster_temporaneo() {
  come_postgres "$PGBIN/pg_ctl" -D "$KVA_TMP/dati" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$KVA_TMP"
}
