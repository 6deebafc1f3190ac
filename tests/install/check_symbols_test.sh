#!/bin/sh
# check_symbols_test.sh LIBRARY SOURCE_DIR VERSION - the package build's symbols check
# (cmake/check_symbols.cmake) against the built driver: the symbols file as it is in the tree
# passes, and each kind of mismatch fails, naming the symbol and what to do.
set -eu
library=$1
source=$2
version=$3
symbols="$source/packaging/libvqscope3/symbols"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/staging/runtime/usr/lib"
cp "$library" "$work/staging/runtime/usr/lib/libvqscope.so.$version"
failures=0

# check SYMBOLS_FILE PACKAGE_VERSION: runs the check, its output in $work/out
check() {
    cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY="$work/staging" -DCPACK_VQ_SYMBOLS="$1" \
          -DCPACK_PACKAGE_VERSION="$2" -P "$source/cmake/check_symbols.cmake" >"$work/out" 2>&1
}
# expect_failure NAME SYMBOLS_FILE PACKAGE_VERSION TEXT: the check fails and says TEXT
expect_failure() {
    if check "$2" "$3"; then
        echo "FAIL: $1: the check passed" >&2
        failures=$((failures + 1))
    elif ! grep -qF "$4" "$work/out"; then
        echo "FAIL: $1: the check does not say '$4':" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    fi
}

if ! check "$symbols" "$version"; then
    echo "FAIL: the library does not match packaging/libvqscope3/symbols:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
fi

# A name dropped from the list: the library exports it unlisted.
grep -v ' vqscopeM_idn@' "$symbols" >"$work/unlisted"
expect_failure "unlisted export" "$work/unlisted" "$version" \
    'vqscopeM_idn: exported but not listed: add " vqscopeM_idn@Base VERSION" with the version that brings it'
# A listed name the library no longer has: the ABI break the file is there to catch.
{ cat "$symbols"; echo " vqscopeM_withdrawn_function@Base 3.0.0"; } >"$work/removed"
expect_failure "removed export" "$work/removed" "$version" \
    'vqscopeM_withdrawn_function: listed but no longer exported: an ABI break of libvqscope.so.3'
# A name listed with a version the package has not reached.
sed 's/^ vqscopeM_idn@Base .*/ vqscopeM_idn@Base 99.0.0/' "$symbols" >"$work/newer"
expect_failure "version ahead of the package" "$work/newer" "$version" \
    "vqscopeM_idn: listed with version 99.0.0, newer than the package ($version): raise the project's version"

[ "$failures" = 0 ] || exit 1
echo "symbols check ok"
