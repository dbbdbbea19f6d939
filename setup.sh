#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), builds it, and runs
# the calculation engine on the bundled sample job, printing its output as UTF-8.
#   ./setup.sh              everything
#   ./setup.sh --deps-only  only the package check/installation (quiet when all is there)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake make libgtest-dev qt6-base-dev qt6-charts-dev xvfb)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

ensure_packages
[ "${1:-}" = "--deps-only" ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

# The engine works in its current directory: give it a private one with the shipped files.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp build/shipped/* "$work"/
cp resources/samples/village.txt "$work"/untitled1.txt
status=0
(cd "$work" && "$OLDPWD"/build/engine/netcalc04 </dev/null) || status=$?
iconv -f CP1251 -t UTF-8 "$work"/outputg.DAT | tr -d '\r'
echo "netcalc04 exit status: $status"
exit $status
