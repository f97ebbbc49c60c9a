#!/bin/sh
# The programs and example files the README and the scripts' usage texts
# send users to exist: every build/bin/NAME (in the build folder) and every
# examples/... path (in the source tree).
# usage: docs_paths.sh SOURCE_DIR BUILD_DIR
set -u
src=$1 build=$2
status=0
for program in $(grep -oh 'build/bin/[A-Za-z0-9_.-]*' "$src/README.md" | sort -u); do
    if [ ! -x "$build/${program#build/}" ]; then
        echo "README names $program, which the build does not make" >&2
        status=1
    fi
done
for file in $(grep -oh 'examples/[A-Za-z0-9_./-]*[A-Za-z0-9_]' "$src/README.md" "$src"/scripts/* | sort -u); do
    if [ ! -e "$src/$file" ]; then
        echo "$file is named but does not exist" >&2
        status=1
    fi
done
exit $status
