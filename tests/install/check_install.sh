#!/bin/sh
# Installs the build into a temporary prefix, then builds and runs a C99 and a C++ program
# against the installed tree, once through find_package and once through pkg-config.
set -eu
build_dir=$1
. "$(dirname "$0")/consume.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

test -f "$prefix/include/vqscope.h"
# The simulator's headers have a directory of their own.
test -f "$prefix/include/vqscopesim/vqscopesim.h"
test ! -e "$prefix/include/vqscopesim.h"
test -f "$prefix/include/vqlink-standin/vqlink.h"
# The library directory may lie deeper than lib/ (lib/x86_64-linux-gnu on Debian).
driver=$(find "$prefix" -name libvqscope.so.3 | head -n 1)
test -n "$driver"
test -f "$(dirname "$driver")/vqlink-standin/libvqlink.so"
if [ -e "$(dirname "$driver")/libvqlink.so" ]; then
    echo "the stand-in must not sit beside the driver" >&2
    exit 1
fi

# find_package and pkg-config, from the prefix moved elsewhere (relocatable)
mv "$prefix" "$work/moved"
consume "$work/moved" "$work"
echo "install ok"
