#!/usr/bin/env bash
# Installs the dependencies (when missing), configures and builds VELMOR into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# ccache caches the compiles that use a precompiled header only when told that the
# header's defines and time stamps may be trusted (the tests precompile gtest and Qt).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# ccache (installed with the rest) keeps rebuilds of a fresh clone short.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build -j"$(nproc)"
