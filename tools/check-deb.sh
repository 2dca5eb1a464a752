#!/bin/sh
# Builds the Debian package of a built tree, installs it with apt-get in a fresh
# Debian 12 root, as on an office machine that has never seen the program, and
# runs the companion tool there: a demo database made and checked. The root
# comes from debootstrap once and is kept, untouched, as a tarball in the build
# folder; every run unpacks a new copy of it.
#
# Usage: check-deb.sh BUILD_DIR (as root or with sudo; needs debootstrap and the
# network to Debian's mirror)
set -e
build=$(realpath "${1:?usage: check-deb.sh BUILD_DIR}")
mirror=http://deb.debian.org/debian
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

rm -f "$build"/varnholt_*.deb
(cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/varnholt_*.deb)
echo "Built $deb:"
dpkg-deb --field "$deb" Package Version Depends

root=$(mktemp -d)
cleanup() {
    $SUDO umount "$root/proc" 2> /dev/null || true
    $SUDO rm -rf "$root"
}
trap cleanup EXIT

pristine="$build/debian12-root.tar"
if [ ! -f "$pristine" ]; then
    $SUDO debootstrap --variant=minbase bookworm "$root" "$mirror" > "$build/debootstrap.log" 2>&1 ||
        { tail -20 "$build/debootstrap.log"; exit 1; }
    $SUDO tar -C "$root" -cf "$pristine.part" . && mv "$pristine.part" "$pristine"
else
    $SUDO tar -C "$root" -xf "$pristine"
fi

# The suites a Debian 12 machine follows, so that the libraries the package
# was linked against are at hand in their current versions.
printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb http://deb.debian.org/debian-security bookworm-security main\n' \
    "$mirror" "$mirror" | $SUDO tee "$root/etc/apt/sources.list" > /dev/null
$SUDO cp /etc/resolv.conf "$root/etc/resolv.conf"
$SUDO mount -t proc proc "$root/proc"
$SUDO cp "$deb" "$root/tmp/"
in_root() { $SUDO chroot "$root" env DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
in_root apt-get update -q > "$build/check-deb-apt.log" 2>&1 || { tail -20 "$build/check-deb-apt.log"; exit 1; }
in_root sh -c "cd /tmp && apt-get install -y -q ./$(basename "$deb")" >> "$build/check-deb-apt.log" 2>&1 ||
    { tail -20 "$build/check-deb-apt.log"; exit 1; }
in_root sh -c 'test -x /usr/bin/Varnholt && test -f /usr/share/applications/varnholt.desktop &&
               test -f /usr/share/man/man1/varnholt-db.1'
in_root sh -c 'mkdir /tmp/books && cd /tmp/books && varnholt-db init --demo && varnholt-db check'
echo "The package installs and runs in a fresh Debian 12 root."
