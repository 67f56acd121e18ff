# Shared by scripts/play and scripts/test: install what the build needs, then configure and build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${VL_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 4)

VL_PACKAGES=(cmake g++ pkg-config libgtest-dev libbenchmark-dev libode-dev libpng-dev zlib1g-dev libsdl2-dev
  libfreetype-dev fonts-dejavu-core libgl-dev xvfb xauth libgl1-mesa-dri mesa-utils xdotool imagemagick pngcheck sox openssl gzip
  clang libclang-rt-14-dev povray)

vl_install() {
  local missing=()
  for p in "${VL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

vl_build() {
  cmake -S "$ROOT" -B "$BUILD" "$@"
  cmake --build "$BUILD" -j "$JOBS"
}
