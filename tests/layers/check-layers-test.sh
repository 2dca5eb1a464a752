#!/bin/sh
# The layering check on a small source tree: what it must report, and silence on a
# tree that keeps the rules (includes within a module and one-way includes inside a
# layer are fine).
set -e
check=$(cd "$(dirname "$0")" && pwd)/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

put() { # put FILE LINE... : writes a file of the fixture tree
    mkdir -p "$(dirname "$1")"
    file=$1
    shift
    printf '%s\n' "$@" > "$file"
}
put src/platform/Errors.h '#pragma once'
put src/platform/db/Query.h '#include "platform/Errors.h"' '#include <QString>'
put src/data/Rows.h '#include "platform/db/Query.h"'
put src/data/Rows.cpp '#include "data/Rows.h"' '#include "Keys.h"'
put src/data/Keys.h '#include <QString>'
put src/catalogue/List.h '#include "data/Rows.h"'
put src/ledger/Book.h '#include "catalogue/List.h"' '#include "Book2.h"'
put src/ledger/Book2.h '#include "../data/Rows.h"'
put src/tools/Demo.h '#include "data/Rows.h"' '#include "catalogue/List.h"'
put src/reports/Report.h '#include "ledger/Book.h"' '#include "tools/Demo.h"'
put src/shell/Main.h '#include "reports/Report.h"'
put src/main.cpp '#include "shell/Main.h"'
sh "$check" "$work/src"

put src/data/Bad.cpp '#include "data/Rows.h"' '// #include "shell/Main.h"' '#include "shell/Main.h"'
put src/platform/db/Bad.h '#include <data/Rows.h>'
put src/subjects/Bad.cpp '  #  include "../reports/Report.h"'
put src/data/Demo.cpp '#include "tools/Demo.h"'
put src/extra/Lost.cpp '#include "platform/Errors.h"'
put src/data/Keys.h '#include "data/Rows.h"'
put src/catalogue/List.cpp '#include "ledger/Book.h"'
if sh "$check" "$work/src" > found.txt; then
    echo "the check passed a tree with includes of higher layers and modules including each other"
    exit 1
fi
cat > expected.txt <<'END'
src/data/Bad.cpp:3: includes shell/Main.h: shell is a higher layer than data
src/data/Demo.cpp:1: includes tools/Demo.h: tools is a higher layer than data
src/extra/Lost.cpp: folder is in no layer
src/platform/db/Bad.h:1: includes data/Rows.h: data is a higher layer than platform
src/subjects/Bad.cpp:1: includes ../reports/Report.h: reports is a higher layer than subjects
src/data/Keys.h:1 and src/data/Rows.cpp:2: data/Keys and data/Rows include each other
src/catalogue/List.cpp:1 and src/ledger/Book.h:1: catalogue/List and ledger/Book include each other
END
diff expected.txt found.txt
