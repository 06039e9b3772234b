#!/usr/bin/env bash
# Builds VELMOR and runs every test through ctest (headless: offscreen Qt platform), then the
# C++ test programs once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300)
bash scripts/test-sanitized.sh
