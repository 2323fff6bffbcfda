# Shared by the scripts: Debian packages and the build.

KESTRAVON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What the board server builds on: HTTP, both databases, Unicode names, SHA-256.
KESTRAVON_BOARD_PACKAGES=(
  libmicrohttpd-dev libsqlite3-dev libpq-dev libutf8proc-dev libgnutls28-dev
)
# What building and running the game needs.
KESTRAVON_BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libfontconfig-dev libx11-dev
  libpng-dev libjpeg62-turbo-dev libgl-dev libegl-dev libgl1-mesa-dri
  fonts-ipafont-gothic fonts-dejavu-core
  "${KESTRAVON_BOARD_PACKAGES[@]}"
)
# What the tests need on top: GoogleTest, an X server, real key events, image
# tools for the picture checks, clang for the fuzz targets, the checkers of the
# installed desktop entry and AppStream metadata, stb_image (the browser
# build's image decoder, tested natively), a PostgreSQL to start for the board's
# tests and wrk for its benchmark.
KESTRAVON_TEST_PACKAGES=(
  libgtest-dev xvfb xauth xdotool x11-utils imagemagick python3 python3-xlib openbox
  clang libclang-rt-14-dev desktop-file-utils appstream libstb-dev shared-mime-info
  postgresql wrk
)
# What scripts/package needs on top of the build: the Debian tools, the
# checkers, and GoogleTest, without which the project does not configure.
KESTRAVON_PACKAGE_PACKAGES=(
  dpkg-dev file lintian desktop-file-utils appstream libgtest-dev
  "${KESTRAVON_BOARD_PACKAGES[@]}"
)

# What the Windows cross build needs: mingw-w64 with POSIX threads, and the
# native compiler and libraries of the asset generator, which runs here.
KESTRAVON_WINDOWS_PACKAGES=(
  build-essential cmake pkg-config g++-mingw-w64-x86-64-posix
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg62-turbo-dev
  fonts-ipafont-gothic fonts-dejavu-core
)
# What its tests need on top: GoogleTest's sources to build for Windows, Wine.
KESTRAVON_WINDOWS_TEST_PACKAGES=(googletest wine wine64)

# What the browser build needs: Debian's Emscripten (with its node), stb_image,
# opusenc for the longer sounds, and the native compiler and libraries of the
# asset generator, which runs here.
KESTRAVON_WEB_PACKAGES=(
  emscripten nodejs libstb-dev opus-tools
  build-essential cmake pkg-config libfreetype-dev libfontconfig-dev libpng-dev libjpeg62-turbo-dev
  fonts-ipafont-gothic fonts-dejavu-core python3
)
# What its tests and figures need on top: headless Chromium, driven through
# puppeteer-core from npm (ensure_npm), a Japanese face for the page's text,
# and GoogleTest's sources for the tests built with em++.
KESTRAVON_WEB_TEST_PACKAGES=(chromium fonts-ipafont-gothic googletest)

# npm from Debian, unless the installed node brings its own (NodeSource's
# nodejs does, and conflicts with Debian's npm).
ensure_npm() {
  command -v npm >/dev/null 2>&1 || ensure_packages npm
}

# Installs whichever of the given packages are missing (sudo when not root).
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build BUILD_DIR BUILD_TYPE [extra cmake args...] [-- targets...]
configure_and_build() {
  local dir=$1 type=$2
  shift 2
  local cmake_args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  targets=("$@")
  cmake -S "$KESTRAVON_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${cmake_args[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
  else
    cmake --build "$dir" -j"$(nproc)"
  fi
}
