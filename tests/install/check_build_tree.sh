#!/bin/sh
# check_build_tree.sh BUILD_DIR - programs build against the build tree itself, before anything
# is installed, in the two forms the README gives: pkg-config with PKG_CONFIG_PATH=BUILD/src and
# find_package(vqscope) with vqscope_DIR=BUILD/src (target vqscope::vqscope). Both run with no
# library path set: the build tree's run path finds the driver.
set -eu
build_dir=$(cd "$1" && pwd)
consumer=$(cd "$(dirname "$0")/consumer" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
unset LD_LIBRARY_PATH

cmake -S "$consumer" -B "$work/cmake-build" -Dvqscope_DIR="$build_dir/src" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer_c"
"$work/cmake-build/consumer_cpp"

export PKG_CONFIG_PATH="$build_dir/src"
test "$(pkg-config --variable=libdir vqscope)" = "$build_dir/src"
test -f "$(pkg-config --variable=includedir vqscope)/vqscope.h"
# shellcheck disable=SC2046
cc ${CFLAGS:-} -std=c99 -pedantic -Wall -Werror "$consumer/main.c" -o "$work/pc_c" $(pkg-config --cflags --libs vqscope)
# shellcheck disable=SC2046
c++ ${CXXFLAGS:-} -std=c++17 -Wall -Werror "$consumer/main.cpp" -o "$work/pc_cpp" $(pkg-config --cflags --libs vqscope)
"$work/pc_c"
"$work/pc_cpp"
echo "build tree ok"
