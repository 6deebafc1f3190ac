#!/bin/sh
# Installs the build into a temporary prefix, then builds and runs a C99 and a C++ program
# against the installed tree, once through find_package and once through pkg-config.
set -eu
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

test -f "$prefix/include/vqscope.h"
test -f "$prefix/include/vqscopesim.h"
test -f "$prefix/include/vqlink-standin/vqlink.h"
# The library directory may lie deeper than lib/ (lib/x86_64-linux-gnu on Debian).
driver=$(find "$prefix" -name libvqscope.so.3 | head -n 1)
test -n "$driver"
test -f "$(dirname "$driver")/vqlink-standin/libvqlink.so"
if [ -e "$(dirname "$driver")/libvqlink.so" ]; then
    echo "the stand-in must not sit beside the driver" >&2
    exit 1
fi

mkdir -p "$work/consumer"
cat > "$work/consumer/main.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <vqscope.h>
int main(void) {
    int h = -1;
    char idn[VQSCOPE_TEXT_SIZE];
    if (vqscopeM_initialize("SIM VQ7312 VXI", 1, 1, &h) != 1) return 1;
    if (vqscopeM_idn(h, idn) != 0 || strcmp(idn, "VQAR,VQ7312VXI,SIMULATION") != 0) return 2;
    printf("c ok %s\n", idn);
    return vqscopeM_close(h);
}
C
cat > "$work/consumer/main.cpp" <<'CPP'
#include <iostream>
#include <string>
#include <vqscope.h>
int main() {
    int h = -1;
    char rev[VQSCOPE_TEXT_SIZE];
    if (vqscopeM_initialize("SIM VQ7311 PCI", 1, 1, &h) != 1) return 1;
    vqscopeM_driver_rev(h, rev);
    if (std::string(rev) != "Rev3.0 (Build 0)") return 2;
    std::cout << "c++ ok " << rev << "\n";
    return vqscopeM_close(h);
}
CPP
cat > "$work/consumer/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.25)
project(consumer C CXX)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
find_package(vqscope 3 REQUIRED)
add_executable(consumer_c main.c)
target_link_libraries(consumer_c PRIVATE vqscope::vqscope)
add_executable(consumer_cpp main.cpp)
target_link_libraries(consumer_cpp PRIVATE vqscope::vqscope)
CM
# find_package, from a copy of the prefix moved elsewhere (relocatable)
mv "$prefix" "$work/moved"
prefix="$work/moved"
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libvqscope.so.3 | head -n 1)")
LD_LIBRARY_PATH="$libdir" "$work/consumer/build/consumer_c"
LD_LIBRARY_PATH="$libdir" "$work/consumer/build/consumer_cpp"

# pkg-config
export PKG_CONFIG_PATH="$libdir/pkgconfig"
test -f "$(pkg-config --variable=includedir vqscope)/vqscope.h"
test -f "$(pkg-config --variable=libdir vqscope)/libvqscope.so.3"
cc ${CFLAGS:-} -std=c99 -pedantic -Wall -Werror "$work/consumer/main.c" -o "$work/pc_c" $(pkg-config --cflags --libs vqscope)
c++ ${CXXFLAGS:-} -std=c++17 -Wall -Werror "$work/consumer/main.cpp" -o "$work/pc_cpp" $(pkg-config --cflags --libs vqscope)
LD_LIBRARY_PATH="$libdir" "$work/pc_c"
LD_LIBRARY_PATH="$libdir" "$work/pc_cpp"
echo "install ok"
