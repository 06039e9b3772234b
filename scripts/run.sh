#!/usr/bin/env bash
# Builds VELMOR and starts it; with no service address it serves the bundled catalog itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/velmor "$@"
