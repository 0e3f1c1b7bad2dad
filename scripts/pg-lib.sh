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
