#!/bin/sh
# Installs what Varnholt needs to build, run and test on Debian 12, without
# recommends. With --list it only prints the packages, one a line (for
# tools/check-packages.sh, which checks that they bring everything a build used).
set -e

# the build
PACKAGES="cmake make g++ ccache"
# Qt: widgets, SQL, charts (whose CMake package needs Qt's OpenGL module), printing
PACKAGES="$PACKAGES qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev"
# Qt's PDF module: the receipts' viewer shows PDF pages in the program
PACKAGES="$PACKAGES qt6-pdf-dev"
# the SQLite driver the program opens its database with
PACKAGES="$PACKAGES libqt6sql6-sqlite"
# Qt's own Simplified Chinese texts (standard buttons, file and print dialogs)
PACKAGES="$PACKAGES qt6-translations-l10n"
# PostgreSQL's client library (books on a server) and the server itself, which
# the tests start in a temporary directory of their own
PACKAGES="$PACKAGES libpq-dev postgresql"
# SQLite's C interface (the program and the benchmarks use it), tests, benchmarks
PACKAGES="$PACKAGES libsqlite3-dev libgtest-dev libbenchmark-dev"
# password hashing (Argon2id), found by CMake through pkg-config
PACKAGES="$PACKAGES libsodium-dev pkg-config"
# a font with the Chinese characters of the interface
PACKAGES="$PACKAGES fonts-wqy-microhei"
# Excel workbooks for the exports (with the zlib their library links), read
# back by the tests with openpyxl
PACKAGES="$PACKAGES libxlsxwriter-dev zlib1g-dev python3-openpyxl"
# the automatic backups' compression, found by CMake through pkg-config
PACKAGES="$PACKAGES libzstd-dev"
# the Debian package (dpkg-shlibdeps finds its dependencies) and its check in a
# fresh Debian 12 root
PACKAGES="$PACKAGES dpkg-dev debootstrap"

if [ "$1" = "--list" ]; then
    printf '%s\n' $PACKAGES
    exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends $PACKAGES
