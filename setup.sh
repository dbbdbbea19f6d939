#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), builds it, and
# calculates the bundled sample project, printing the engine's report as UTF-8.
#   ./setup.sh              everything
#   ./setup.sh --deps-only  only the package check/installation (quiet when all is there)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake make libgtest-dev qt6-base-dev qt6-charts-dev qt6-svg-dev xvfb
          libxlsxwriter-dev python3-openpyxl poppler-utils desktop-file-utils appstream
          clang libclang-rt-dev man-db fonts-dejavu-core shared-mime-info
          file libxml2-utils
          libdxflib-dev python3-ezdxf python3-matplotlib)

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

# The bundled sample project, calculated through the program and its embedded engine (each run
# works in a private temporary directory).
build/editor/Quorvex04 --calc examples/village.q04
