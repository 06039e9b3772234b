#!/usr/bin/env bash
# Builds the fuzz targets with clang into BUILD_DIR and runs each for SECONDS on its seed corpus
# (tests/fuzz/corpus/<target>/). New inputs go to a scratch corpus, never into the source tree.
# A crash, leak or sanitizer report fails the run and leaves the input in BUILD_DIR/artifacts/:
# once the bug is fixed, copy that input into the target's seed corpus.
# Usage: run_fuzzers.sh [--build-only|--no-build] BUILD_DIR [SECONDS] [TARGET...]
#   SECONDS 0 runs until stopped (Ctrl+C); no TARGET runs them all, one after another.
#   ctest builds once (--build-only), then runs the targets side by side (--no-build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=all
case "${1:-}" in
  --build-only) mode=build; shift ;;
  --no-build) mode=run; shift ;;
esac
build=$1
seconds=${2:-25}
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_record_json fuzz_favorites_value fuzz_byte_range fuzz_catalog_query fuzz_update_manifest
           fuzz_release_name)
fi

if [ "$mode" != run ]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
fi
if [ "$mode" = build ]; then exit 0; fi

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  scratch="$build/scratch/$target"
  mkdir -p "$scratch"
  time_limit=()
  if [ "$seconds" -gt 0 ]; then time_limit=(-max_total_time="$seconds"); fi
  echo "== $target (${seconds}s)"
  if ! "$build/$target" "${time_limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$scratch" "$here/corpus/$target" 2>"$build/$target.log"; then
    tail -n 60 "$build/$target.log"
    echo "FAILED: $target (input kept in $build/artifacts/)"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$target.log" || true
  fi
done
exit $status
