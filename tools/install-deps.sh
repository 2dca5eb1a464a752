#!/bin/sh
# Installs what Varnholt needs to build, run and test on Debian 12: the packages
# listed in debian-packages.txt beside this script.
set -e
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    $(sed 's/#.*//' "$(dirname "$0")/debian-packages.txt")
