#!/usr/bin/env bash
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs the Debian 12 packages the build, the tests and the programs need. Idempotent: only
# missing packages are installed, all in one apt-get command (installing jackd2 on its own would
# remove librtmidi-dev), and apt-get update runs only when something is missing. Then the browser
# edition's npm packages, exactly as web/package-lock.json names them (npm ci), when they changed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(
  # Build and tests
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev python3 python3-mido midicsv
  # Editor
  qt6-base-dev libqscintilla2-qt6-dev fonts-ipafont-gothic qt6-translations-l10n
  # Playback
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2
  libfluidsynth-dev fluidsynth timgm6mb-soundfont
  # GUI and audio tests
  xvfb xauth imagemagick sox
  # The browser edition: the core as WebAssembly, and the browser its tests drive
  emscripten chromium
)

missing=()
for package in "${packages[@]}"; do
  # Not known to dpkg, removed, or half-installed all count as missing.
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

# The browser edition is built with Node.js and npm; a machine that has them (from any source) keeps them.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

install_web_packages() {
  local stamp=web/node_modules/.package-lock.json
  if [[ -f "${stamp}" && ! web/package-lock.json -nt "${stamp}" ]]; then
    echo "install-deps: web/node_modules is up to date with web/package-lock.json."
    return 0
  fi
  echo "install-deps: installing the browser edition's npm packages (npm ci in web/)"
  if ! (cd web && npm ci --no-audit --no-fund); then
    echo "install-deps: 'npm ci' failed in web/; check the network and web/package-lock.json." >&2
    return 1
  fi
}

if ((${#missing[@]} == 0)); then
  echo "install-deps: nothing was missing (${#packages[@]} packages already installed)."
  install_web_packages
  exit 0
fi

sudo=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: not running as root and sudo is not available; install them as root." >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

echo "install-deps: installing ${#missing[@]} missing package(s): ${missing[*]}"

# jackd2 asks whether to enable realtime priority; answer it up front so the install never blocks.
if ! echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections; then
  echo "install-deps: debconf-set-selections failed." >&2
  exit 1
fi

if ! "${sudo[@]}" apt-get update; then
  echo "install-deps: 'apt-get update' failed; check the network and the apt sources." >&2
  exit 1
fi

if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"; then
  echo "install-deps: 'apt-get install' failed for: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installed ${missing[*]}"
install_web_packages
