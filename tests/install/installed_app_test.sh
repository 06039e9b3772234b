#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed app from another working
# folder with --screenshot: it must find its engine module (lib/velmor) and its bundled catalog
# (share/velmor) from its own location, with no help from the build tree or the environment.
# Usage: installed_app_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"

for f in bin/velmor lib/velmor/libvelmor_engine.so share/velmor/catalog.json share/velmor/update.json \
         share/applications/velmor.desktop share/icons/hicolor/256x256/apps/velmor.png \
         share/icons/hicolor/48x48/apps/velmor.png share/icons/hicolor/16x16/apps/velmor.png; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# The demo clips made at build time are shipped, so a first start makes none.
if [ -d "$build/bin/data/demo" ] && ! ls "$work"/prefix/share/velmor/demo/*/.complete >/dev/null 2>&1; then
  echo "not installed: the demo clips made at build time"; exit 1
fi
if grep -rq "$build" "$work/prefix/bin/velmor"; then
  echo "the installed app still names the build folder (RPATH)"; exit 1
fi

mkdir "$work/elsewhere"
cd "$work/elsewhere"
status=0
env -u VELMOR_ENGINE_MODULE -u VELMOR_SERVICE_URL -u LD_LIBRARY_PATH \
  QT_QPA_PLATFORM=offscreen VELMOR_SETTINGS_FILE="$work/settings.ini" XDG_CACHE_HOME="$work/cache" \
  timeout 120 "$work/prefix/bin/velmor" --screenshot="$work/shot.png" >"$work/app.log" 2>&1 || status=$?
cat "$work/app.log"
[ "$status" -eq 0 ] || { echo "the installed app exited with $status"; exit 1; }
[ -s "$work/shot.png" ] || { echo "no screenshot written"; exit 1; }
if grep -Eq "engine init failed|embedded catalog failed" "$work/app.log"; then
  echo "the installed app did not find its engine module or its bundled catalog"; exit 1
fi
if [ -d "$build/bin/data/demo" ] && find "$work/cache" -name '*.mkv' 2>/dev/null | grep -q .; then
  echo "the installed app made the demo clips again instead of using the shipped ones"; exit 1
fi
echo "installed app started from $work/elsewhere"
