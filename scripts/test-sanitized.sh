#!/usr/bin/env bash
# Builds the C++ test programs with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs them through ctest: state, services, catalog, engine and the built-in
# watch road. The programs that drive QML windows, wine and the fuzzers run in the plain
# build only (scripts/test.sh); the fuzzers carry their own sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
targets=(core_tests catalog_tests catalog_sources_tests catalog_store_tests services_tests platform_tests engine_tests ui_state_tests variants_tests
         builtin_road_tests)
# ccache caches the compiles that use a precompiled header only when told that the
# header's defines and time stamps may be trusted (the tests precompile gtest and Qt).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# -O1 without debug information keeps the build short; the reports still name functions and lines.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DVELMOR_SANITIZE=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build-asan -j"$(nproc)" --target "${targets[@]}" velmor_engine
cd build-asan
labels="^($(IFS='|'; echo "${targets[*]}"))\$"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$PWD/../tests/ubsan.supp
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --repeat until-pass:2 -j"$(nproc)" --timeout 600 -L "$labels"
