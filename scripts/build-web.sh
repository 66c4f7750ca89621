#!/usr/bin/env bash
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Builds the browser edition into web/dist/: the core library as WebAssembly (build-web/, with
# Debian's emscripten), then the page (TypeScript, bundled by Vite) with the SoundFont copied in.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Debian's emcc runs its JavaScript optimizer with the system Node.js, which finds its modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S . -B build-web -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DPELORUND_TESTS=OFF -DPELORUND_BENCH=OFF -DPELORUND_SANITIZE=OFF -DPELORUND_FUZZ=OFF \
  -DPELORUND_CORE_ONLY=ON >/dev/null
cmake --build build-web -j2 --target pelorund_wasm

cd web
if [[ ! -d node_modules ]]; then
  npm ci --no-audit --no-fund
fi
npm run --silent build
echo "build-web: web/dist/ is $(du -sh dist | cut -f1)"
