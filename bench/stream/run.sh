#!/usr/bin/env bash
# Side-by-side stream benchmark (VELMOR, peerflix, webtorrent-cli) on a loopback swarm.
# Build first (scripts/build.sh, or just the two targets), then: bench/stream/run.sh [options]
# Options are those of run.py (--help); the npm tools are installed here on first use.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [[ ! -e "$here/node_modules/peerflix/app.js" || ! -e "$here/node_modules/webtorrent-cli/bin/cmd.js" ]]; then
  (cd "$here" && npm install --ignore-scripts --no-audit --no-fund)
fi
exec python3 "$here/run.py" "$@"
