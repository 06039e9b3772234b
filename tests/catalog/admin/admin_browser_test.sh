#!/usr/bin/env bash
# The admin page in a real browser: velmor-catalog with an admin password and an empty SQLite
# store, a Torznab indexer on 127.0.0.1 (fake_indexer.py), and admin_browser.mjs driving
# Debian's headless Chromium through it. Usage: admin_browser_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# playwright-core from the npm registry, kept in the build folder between runs.
modules="$build/admin-browser"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json"; then
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --silent --no-audit --no-fund)
fi
[ -x /usr/bin/chromium ] || { echo "Debian's chromium is not installed" >&2; exit 1; }

apikey="indexer-key-$RANDOM$RANDOM"
python3 "$here/fake_indexer.py" "$apikey" > "$work/indexer.port" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/indexer.port" ] && break; sleep 0.1; done
torznab="http://127.0.0.1:$(cat "$work/indexer.port")/api/v2.0/indexers/all/results/torznab/api"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
password="admin-pass-$RANDOM$RANDOM"
printf '%s\n' "$password" > "$work/admin.password"
cat > "$work/catalog.json" <<JSON
{ "listen": "127.0.0.1:$port", "store": "sqlite:$work/catalog.db", "admin_password_file": "admin.password" }
JSON
"$build/bin/velmor-catalog" --config "$work/catalog.json" > "$work/service.log" 2>&1 &
pids+=($!)
python3 - "$port" <<'PY'
import sys, time, urllib.request
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{sys.argv[1]}/healthz", timeout=2)
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit("velmor-catalog did not answer /healthz within 60 s")
PY

shot="$build/admin-page.png"
if ! (cd "$modules" && cp "$here/admin_browser.mjs" . && node admin_browser.mjs "http://127.0.0.1:$port" "$password" "$torznab" "$apikey" "$shot"); then
  echo "--- velmor-catalog's log:" >&2
  cat "$work/service.log" >&2
  exit 1
fi
# Nothing the service logged may carry the indexer's key or the password.
if grep -q -e "$apikey" -e "$password" "$work/service.log"; then
  echo "the service logged a secret" >&2
  exit 1
fi
echo "admin page screenshot: $shot"
