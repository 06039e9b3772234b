#!/usr/bin/env bash
# Builds VELMOR and runs every test through ctest (headless: offscreen Qt platform), then the
# C++ test programs once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# A test that fails once and passes when run again still prints its failure above the
# summary: it is a timing fault to find (the swarm tests on a loaded machine), not a pass.
bash scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" --timeout 300)
bash scripts/test-sanitized.sh
