#!/usr/bin/env bash
# Set-up, build, run and test for Pevo on Debian 12.
#   ./pevo.sh run    installs what is missing, builds, starts Pevo32 on the default program home
#   ./pevo.sh test   installs what is missing, builds, runs every test through CTest
#   ./pevo.sh test-server  builds, then runs the tests labelled "server" (ctest -L server) against
#                    one private PostgreSQL 15 server (scripts/with-private-postgres.sh)
#   ./pevo.sh build  installs what is missing and builds only
#   ./pevo.sh check  the code style and the folder layering (no build)
#   ./pevo.sh format formats every C++ file with .clang-format
#   ./pevo.sh tidy   builds, then runs the clang-tidy checks of .clang-tidy
#   ./pevo.sh package builds, makes the Debian package pevo_VERSION_ARCH.deb in the build folder
#                    and runs the package test on it (tests/package/package_test.sh)
# PEVO_BUILD_DIR, PEVO_BUILD_TYPE and PEVO_SANITIZE=ON choose another build (as .ci/run does).
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${PEVO_BUILD_DIR:-$ROOT/build}

PACKAGES=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-ibase libgl-dev
  sqlite3 libsqlite3-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libqt6sql6-psql libpq-dev postgresql-15
  libzip-dev libinih-dev libminini-dev libxml2-dev pxlib-dev
  fonts-liberation xvfb xauth poppler-utils
  clang-format clang-tidy
  dpkg-dev lintian appstream desktop-file-utils librsvg2-bin man-db
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build [targets...]: everything when no target is named.
build() {
  install_packages
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${PEVO_BUILD_TYPE:-RelWithDebInfo} \
    -DPEVO_SANITIZE=${PEVO_SANITIZE:-OFF} >/dev/null
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}

case "${1:-}" in
  run)
    build pevo32 pevo-cli
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      exec xvfb-run -a "$BUILD_DIR/bin/pevo32" "${@:2}"
    fi
    exec "$BUILD_DIR/bin/pevo32" "${@:2}"
    ;;
  test)
    build
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "${@:2}"
    ;;
  test-server)
    build
    cd "$BUILD_DIR"
    # --no-tests=ignore: a build without server tests passes too.
    QT_QPA_PLATFORM=offscreen "$ROOT/scripts/with-private-postgres.sh" \
      ctest --output-on-failure --no-tests=ignore -j"$(nproc)" -L server "${@:2}"
    ;;
  build)
    build
    ;;
  check)
    install_packages
    scripts/check-format.sh
    scripts/check-layers.sh
    ;;
  format)
    install_packages
    scripts/check-format.sh --fix
    ;;
  tidy)
    build
    scripts/check-tidy.sh "$BUILD_DIR"
    ;;
  package)
    build
    (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
    deb=$(ls -t "$BUILD_DIR"/pevo_*.deb | head -n 1)
    echo "Built $deb"
    tests/package/package_test.sh "$deb"
    ;;
  *)
    echo "usage: $0 run|test|build|check|format|tidy|package" >&2
    exit 1
    ;;
esac
