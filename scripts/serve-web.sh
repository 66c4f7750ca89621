#!/usr/bin/env bash
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Serves the browser edition (web/dist/, built by scripts/build-web.sh) on this computer only:
#   scripts/serve-web.sh [PORT]     (default 8080), then open http://127.0.0.1:PORT/
# Any static web server does the same; this one is Python's.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
port=${1:-8080}
if [[ ! -f web/dist/index.html ]]; then
  echo "serve-web: web/dist/ is not built; run scripts/build-web.sh (or ./run.sh) first." >&2
  exit 1
fi
echo "serve-web: http://127.0.0.1:${port}/ (Ctrl+C stops)"
exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory web/dist "${port}"
