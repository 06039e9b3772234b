#!/usr/bin/env bash
# A wine session for one test run: an Xvfb on a free display and a fresh wine prefix in a
# temporary folder, set up once (first-run setup takes half a minute) and shared by the wine
# tests. Usage: wine_session.sh start|stop SESSION_FILE
# start writes KEY=VALUE lines to SESSION_FILE; when wine cannot start at all it writes
# "unavailable=REASON" instead and succeeds, so the tests skip with that reason.
set -uo pipefail
command=$1
session=$2

unavailable() {
  echo "unavailable=$1" >"$session"
  echo "wine session unavailable: $1"
  exit 0
}

start() {
  mkdir -p "$(dirname "$session")"
  rm -f "$session"
  local wine wineserver
  wine=$(command -v wine) || unavailable "wine is not installed"
  wineserver=$(command -v wineserver) || unavailable "wineserver is not installed"
  command -v Xvfb >/dev/null || unavailable "Xvfb is not installed"

  local dir
  dir=$(mktemp -d /tmp/velmor-wine.XXXXXX)
  echo "DIR=$dir" >"$session.partial"
  # -displayfd picks a free display and writes its number once the server is ready.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo "XVFB_PID=$!" >>"$session.partial"
  for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  [ -s "$dir/display" ] || { cat "$dir/xvfb.log"; stop_partial; unavailable "Xvfb did not start"; }

  export WINEPREFIX="$dir/prefix" WINEDEBUG=-all DISPLAY=":$(cat "$dir/display")"
  # No Mono or Gecko download dialogs during the first-run setup.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if ! timeout 300 "$wine" wineboot -i </dev/null >"$dir/wineboot.log" 2>&1; then
    cat "$dir/wineboot.log"
    stop_partial
    unavailable "wine could not set up a prefix (wineboot -i failed)"
  fi
  # One server for the whole run: later programs start without waiting for a new one. Its
  # output goes nowhere, so it holds no pipe of the test runner open.
  timeout 120 "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  {
    cat "$session.partial"
    echo "WINE=$wine"
    echo "WINESERVER=$wineserver"
    echo "WINEPREFIX=$WINEPREFIX"
    echo "DISPLAY=$DISPLAY"
    echo "WINEDEBUG=-all"
    echo "WINEDLLOVERRIDES=$WINEDLLOVERRIDES"
  } >"$session"
  rm -f "$session.partial"
  echo "wine session ready: prefix $WINEPREFIX, display $DISPLAY"
}

value() { grep "^$1=" "$2" 2>/dev/null | head -1 | cut -d= -f2-; }

stop_file() {
  local file=$1 dir pid prefix server
  dir=$(value DIR "$file")
  pid=$(value XVFB_PID "$file")
  prefix=$(value WINEPREFIX "$file")
  server=$(value WINESERVER "$file")
  if [ -n "$prefix" ] && [ -n "$server" ]; then WINEPREFIX="$prefix" "$server" -k 2>/dev/null; fi
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; fi
  if [ -n "$dir" ] && [[ "$dir" == /tmp/velmor-wine.* ]]; then rm -rf "$dir"; fi
  rm -f "$file"
}

stop_partial() { stop_file "$session.partial"; }

case "$command" in
  start) start ;;
  stop) stop_file "$session"; stop_partial; exit 0 ;;
  *) echo "usage: $0 start|stop SESSION_FILE" >&2; exit 2 ;;
esac
