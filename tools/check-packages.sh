#!/bin/sh
# Checks that installing the packages of install-deps.sh (with their hard
# dependencies, as it does on a fresh Debian 12 machine) brings every
# file of the system that a build on this machine used, and names each package that
# is missing from the list. A package installed here by hand would otherwise keep
# the build green here and broken on a fresh machine.
#
# After configuring it checks the CMake package configurations of the cache, the
# compiler and make, the Qt plugins the program and the tests load and a font with
# Chinese characters; once the build has run, also every system header the compiler
# read and every system library the linker was given.
#
# Usage: check-packages.sh BUILD_DIR
set -e
build=${1:?usage: check-packages.sh BUILD_DIR}
list=tools/install-deps.sh
cache=$build/CMakeCache.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What installing the list brings.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances $(sh "$(dirname "$0")/install-deps.sh" --list) |
    sed -n 's/^\([^ <][^ ]*\)$/\1/p' | sed 's/:.*//' | sort -u > "$work/brought"

# The files to check, one a line: path, what it is, and a group name for files of
# which one is enough.
need() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >> "$work/files"; }

# The package configurations CMake found in the system (entries like
# Qt6Charts_DIR=/usr/lib/.../cmake/Qt6Charts). Include folders such as /usr/include
# belong to many packages and tell nothing; the headers read from them are checked
# after the build.
sed -n 's|^\([^:]*\)_DIR:PATH=\(/usr/.*\)$|\1 \2|p' "$cache" > "$work/dirs"
while read -r name dir; do
    lower=$(echo "$name" | tr '[:upper:]' '[:lower:]')
    for config in "$dir/${name}Config.cmake" "$dir/$lower-config.cmake"; do
        if [ -f "$config" ]; then
            need "$config" "CMake package $name" ""
            break
        fi
    done
done < "$work/dirs"

# The compiler and make, through the alternatives' links to the real programs.
for tool in CMAKE_CXX_COMPILER CMAKE_MAKE_PROGRAM; do
    path=$(sed -n "s|^$tool:[A-Z]*=||p" "$cache")
    need "$(realpath "$path")" "$tool" ""
done

# The plugins Qt loads at run time: the database driver, the platform of the tests,
# the platform and keyboard input of an X display, and printing.
plugins=$(qtpaths6 --plugin-dir)
for plugin in sqldrivers/libqsqlite.so platforms/libqoffscreen.so platforms/libqxcb.so \
              platforminputcontexts/libcomposeplatforminputcontextplugin.so \
              printsupport/libcupsprintersupport.so; do
    need "$plugins/$plugin" "Qt plugin $plugin" ""
done

# Any one font that draws Simplified Chinese will do.
fc-list ':lang=zh-cn' file | sed 's/: *$//' | while read -r font; do
    need "$font" "a font with Chinese characters" chinese-font
done
grep -q 'chinese-font$' "$work/files" ||
    need "(no font with Chinese characters)" "a font with Chinese characters" chinese-font

# What the build read and linked, once it has run: the headers of the compilers'
# dependency files and the libraries of the link lines.
find "$build" -name '*.d' -path '*/CMakeFiles/*' -exec cat {} + |
    tr ' \\' '\n\n' | grep '^/usr/' | sort -u | xargs -r realpath -s -m |
    while read -r header; do need "$header" "a header the compiler read" ""; done
find "$build" -name link.txt -exec cat {} + | tr ' ' '\n' |
    grep -E '^/usr/.*\.(so|a)(\.[0-9.]+)?$' | sort -u |
    while read -r library; do need "$library" "a library the linker was given" ""; done

# Who owns each file; a file that no package owns is left out (dpkg says so on its
# error output).
cut -f1 "$work/files" | grep '^/' | sort -u | xargs -r dpkg -S 2> /dev/null |
    grep -v '^diversion ' > "$work/owners" || true

awk -F '\t' -v list="$list" '
FILENAME == ARGV[1] { brought[$1]; next }
FILENAME == ARGV[2] {
    split($0, parts, ": ")
    owners[substr($0, length(parts[1]) + 3)] = parts[1]
    next
}
{
    path = $1; what = $2; group = $3
    if (path in seen) next
    seen[path]
    files++
    n = split(owners[path], names, ", ")
    for (i = 1; i <= n; i++) {
        sub(/:.*/, "", names[i])
        if (names[i] in brought) {
            if (group != "") found[group]
            next
        }
    }
    if (group != "") {
        described[group] = what
        lost[group] = lost[group] sprintf("  %s (package: %s)\n", path,
                                          n ? owners[path] : "none")
        next
    }
    if (n == 0) { printf "%s (%s) belongs to no package\n", path, what; failed = 1; next }
    for (i = 1; i <= n; i++) {
        if (!(names[i] in held)) order[++missed] = names[i]
        if (++held[names[i]] <= 3)
            missing[names[i]] = missing[names[i]] sprintf("  %s (%s)\n", path, what)
    }
}
END {
    for (group in lost)
        if (!(group in found)) {
            printf "%s is needed, and none installed here comes from %s:\n%s",
                   described[group], list, lost[group]
            failed = 1
        }
    for (i = 1; i <= missed; i++) {
        name = order[i]
        printf "package %s is missing from %s; it holds\n%s", name, list, missing[name]
        if (held[name] > 3) printf "  and %d more files the build used\n", held[name] - 3
    }
    if (failed || missed) exit 1
    printf "check-packages: all %d files come from the packages of %s\n", files, list
}' "$work/brought" "$work/owners" "$work/files"
