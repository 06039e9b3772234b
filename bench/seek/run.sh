#!/usr/bin/env bash
# Seek benchmark with mpv (VELMOR, peerflix, webtorrent-cli) on a loopback swarm.
# Build velmor-stream first, then: bench/seek/run.sh [options]   (run.py --help lists them)
# The npm tools are those of the stream benchmark, installed there on first use.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stream="$here/../stream"
if [[ ! -e "$stream/node_modules/peerflix/app.js" || ! -e "$stream/node_modules/webtorrent-cli/bin/cmd.js" ]]; then
  (cd "$stream" && npm install --ignore-scripts --no-audit --no-fund)
fi
exec python3 "$here/run.py" "$@"
