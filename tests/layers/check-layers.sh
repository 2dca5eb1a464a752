#!/bin/sh
# Fails when a file under SRC_DIR includes a header of a higher layer, naming each
# such file, line and header. Layers, lowest first; a folder includes only its own
# layer or the layers below:
#
#   platform (with platform/db)
#   data
#   ui (the query helpers and boxes every window uses)
#   catalogue, ledger, subjects, tools (demo and scale data, maintenance)
#   reports
#   shell
#   main.cpp, the program's entry
#
# A folder that is in no layer is an error too, so a new folder gets its place here.
#
# Inside one layer, two modules (a module is A.h with A.cpp) never include each
# other: when A includes B.h, B leaves A.h out. Such a pair is reported with the
# first include of each side.
set -e
src=${1:?usage: check-layers.sh SRC_DIR}
cd "$src/.."
top=$(basename "$src")
find "$top" -type f \( -name '*.cpp' -o -name '*.h' \) | sort | xargs awk -v top="$top" '
BEGIN {
    level["platform"] = 1
    level["data"] = 2
    level["ui"] = 3
    level["catalogue"] = level["ledger"] = level["subjects"] = level["tools"] = 4
    level["reports"] = 5
    level["shell"] = 6
    level["main.cpp"] = 7
}
# The folder below the source root that a path lies in (main.cpp stands for itself).
function folder(path) {
    sub(/\/.*/, "", path)
    return path
}
# The level of a path below the source root; 0 for a folder in no layer.
function layer(path) {
    return (folder(path) in level) ? level[folder(path)] : 0
}
# The module a path below the source root belongs to: the path without .h or .cpp.
function module(path) {
    sub(/\.(h|cpp)$/, "", path)
    return path
}
function exists(path,   line, found) {
    found = (getline line < path) >= 0
    close(path)
    return found
}
# Removes "." and ".." steps from a relative path.
function normal(path,   parts, n, i, out, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "." || parts[i] == "") continue
        if (parts[i] == ".." && k > 0) { k--; continue }
        out[++k] = parts[i]
    }
    path = out[1]
    for (i = 2; i <= k; i++) path = path "/" out[i]
    return path
}
FNR == 1 {
    file = substr(FILENAME, length(top) + 2)
    dir = file
    if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
    own = layer(file)
    if (!own) {
        printf "%s: folder is in no layer\n", FILENAME
        failed = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*["<]/ {
    header = $0
    sub(/^[^"<]*["<]/, "", header)
    sub(/[">].*$/, "", header)
    # A header of the project, found beside the file or from the source root.
    target = ""
    if (dir != "" && exists(top "/" dir "/" header)) target = normal(dir "/" header)
    else if (exists(top "/" header)) target = normal(header)
    if (target == "" || !own) next
    if (layer(target) > own) {
        printf "%s:%d: includes %s: %s is a higher layer than %s\n", FILENAME, FNR,
               header, folder(target), folder(file)
        failed = 1
    }
    from = module(file)
    to = module(target)
    if (layer(target) == own && from != to && !((from, to) in where)) {
        where[from, to] = FILENAME ":" FNR
        order[++edges] = from SUBSEP to
    }
}
# Each mutual pair once, in the order its second include was found.
END {
    for (i = 1; i <= edges; i++) {
        split(order[i], ends, SUBSEP)
        back = ends[2] SUBSEP ends[1]
        if (seen[back]) {
            printf "%s and %s: %s and %s include each other\n", where[back], where[order[i]],
                   ends[2], ends[1]
            failed = 1
        }
        seen[order[i]] = 1
    }
    exit failed
}
'
