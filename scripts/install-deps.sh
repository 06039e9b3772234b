#!/usr/bin/env bash
# Installs everything VELMOR needs to build, run and test on Debian 12.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-private-dev qt6-declarative-dev qt6-declarative-private-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-webengine-dev qml6-module-qtwebengine
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
  qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
  qml6-module-qtquick-shapes qml6-module-qttest qml6-module-qtqml
  qt6-qpa-plugins libqt6svg6
  qcoro-qt6-dev
  libtorrent-rasterbar-dev libboost-dev
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  libsdl2-dev
  libglib2.0-dev libfontconfig-dev
  fonts-inter fonts-material-design-icons-iconfont
  xvfb xdotool imagemagick x11-utils
  ffmpeg mpv
  # The in-app player (libmpv), the catalog store (SQLite with FTS5), and the third-party
  # seeders of the stream benchmarks (Debian's libtorrent bindings)
  libmpv-dev libsqlite3-dev python3-libtorrent
  # The hosted catalog's store: libpq, and the PostgreSQL server its tests start on their own
  libpq-dev postgresql
  # The admin page's browser test: Debian's Chromium, driven by playwright-core from npm (the
  # machine's Node.js)
  chromium
  # The Windows host: cross compiler, resource compiler, GoogleTest sources for the Windows
  # test programs, and wine to run them
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest
  wine wine64
  # Fuzz targets (libFuzzer) and sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
