#!/bin/sh
# Signs a database script or the setup for the update server, on the machine
# that keeps the release key. Prints the base64 signature to publish at the
# file's address with "firma=1" added to the query.
#
#   scripts/firma-aggiornamento.sh rilascio.pem KanvatraOne_Setup.exe 2.1.0.5 KanvatraOne_Setup.exe
#   scripts/firma-aggiornamento.sh rilascio.pem db_script 0.0.388 script.sql
#
# The signature covers name, version and bytes together, exactly as the
# program rebuilds them (src/core/FirmaAggiornamenti.h, MessaggioFirmato), so
# that a file signed for one release cannot be served as another.
set -eu
if [ $# -ne 4 ]; then
    echo "uso: $0 chiave.pem nome versione file" >&2
    exit 2
fi
chiave=$1 nome=$2 versione=$3 file=$4
if ! printf '%s' "$versione" | grep -Eqx '[0-9]+(\.[0-9]+)*' || [ "$(printf '%s' "$versione" | wc -l)" -ne 0 ]; then
    echo "versione non valida: $versione" >&2
    exit 2
fi
case $nome in
    '' | *'
'*)
        echo "nome non valido" >&2
        exit 2
        ;;
esac
messaggio=$(mktemp)
trap 'rm -f "$messaggio"' EXIT
{ printf 'KanvatraOne-aggiornamento\n%s\n%s\n' "$nome" "$versione"; cat "$file"; } >"$messaggio"
openssl pkeyutl -sign -inkey "$chiave" -rawin -in "$messaggio" | base64 -w0
echo
