#!/usr/bin/env bash
# The app in a real X window (Xvfb), where Qt Quick draws on a render thread of its own, as
# on a user's desktop; the other UI tests draw offscreen on the GUI thread. With a remote's
# keys only: the start page must show its tiles, Right must reach the grid and Down scroll it.
# Usage: real_window_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  set +e
  [ -n "$app_pid" ] && { kill "$app_pid"; wait "$app_pid"; } 2>/dev/null
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

env -u VELMOR_SERVICE_URL QT_QPA_PLATFORM=xcb VELMOR_SETTINGS_FILE="$work/settings.ini" \
  "$build/bin/velmor" --width=1920 --height=1080 >"$work/app.log" 2>&1 &
app_pid=$!

# Distinct colours in the content area (right of the sidebar, below the filter bar): a
# handful while it is empty, thousands once posters show.
content_colours() {
  import -window root "$work/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$work/shot.png" -crop 1600x800+280+200 +repage -format %k info:
}
# Polls a condition every 0.2 s for at most $1 seconds.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; echo "the app exited"; exit 1; }
    sleep 0.2
  done
  return 1
}
tiles_shown() { [ "$(content_colours)" -gt 1000 ]; }
if ! wait_for 60 tiles_shown; then
  cat "$work/app.log"; echo "no tiles in the content area of the real window"; exit 1
fi

# Whether two shots differ in more than $3 pixels (compare prints the count, in exponent
# form when it is large).
differing() {
  local diff
  diff=$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true)
  awk -v d="${diff%% *}" -v limit="$3" 'BEGIN { exit !(d + 0 > limit) }'
}
# Once the posters have loaded the page stands still: a new shot is the same as the last.
still() {
  cp "$work/shot.png" "$work/previous.png"
  content_colours >/dev/null
  ! differing "$work/previous.png" "$work/shot.png" 100
}
if ! wait_for 60 still; then
  cat "$work/app.log"; echo "the start page of the real window did not settle"; exit 1
fi

# Right onto the first tile, then Down: the grid scrolls, so the content area changes.
cp "$work/shot.png" "$work/before.png"
xdotool key Right Down Down Down
scrolled() {
  content_colours >/dev/null
  differing "$work/before.png" "$work/shot.png" 100000
}
if ! wait_for 20 scrolled; then
  cat "$work/app.log"; echo "Down did not scroll the grid of the real window"; exit 1
fi
echo "the real window showed its tiles and scrolled with the keys"
