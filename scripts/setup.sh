#!/usr/bin/env bash
# Installs what the build and the tests need (Debian 12), then configures and
# builds into build/: the targets given as arguments, or everything. Safe to
# run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

PACCHETTI=(cmake g++ ninja-build ccache pkg-config
  qt6-base-dev qt6-charts-dev qt6-serialport-dev libpq-dev postgresql-15
  libxlsxwriter-dev zlib1g-dev libcurl4-openssl-dev qtkeychain-qt6-dev
  libbackward-cpp-dev libdw-dev libzint-dev libgtest-dev libqt6opengl6-dev qt6-translations-l10n
  xvfb xauth libx11-6 libxtst6 poppler-utils unzip socat python3-pyftpdlib xdg-utils
  libfreexl-dev xlsx2csv python3-openpyxl libssl-dev)

mancanti=()
for p in "${PACCHETTI[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
done
if ((${#mancanti[@]})); then
  echo "Installo: ${mancanti[*]}"
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The run command builds only the program and the admin tool; the test
# command builds everything.
if (($#)); then cmake --build build --target "$@"; else cmake --build build; fi
