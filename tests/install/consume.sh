# Sourced by the install tests: builds the consumer programs of consumer/ against the driver
# installed under a prefix, through find_package and through pkg-config, and runs them with
# only that prefix's library directory on the search path.
#   consume PREFIX WORK
consume() {
    prefix=$1
    scratch=$2
    consumer=$(dirname "$0")/consumer
    libdir=$(dirname "$(find "$prefix" -name libvqscope.so.3 | head -n 1)")
    cmake -S "$consumer" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$scratch/cmake-build" >/dev/null
    LD_LIBRARY_PATH="$libdir" "$scratch/cmake-build/consumer_c"
    LD_LIBRARY_PATH="$libdir" "$scratch/cmake-build/consumer_cpp"

    PKG_CONFIG_PATH="$libdir/pkgconfig"
    export PKG_CONFIG_PATH
    test -f "$(pkg-config --variable=includedir vqscope)/vqscope.h"
    test -f "$(pkg-config --variable=libdir vqscope)/libvqscope.so.3"
    # shellcheck disable=SC2046
    cc ${CFLAGS:-} -std=c99 -pedantic -Wall -Werror "$consumer/main.c" -o "$scratch/pc_c" $(pkg-config --cflags --libs vqscope)
    # shellcheck disable=SC2046
    c++ ${CXXFLAGS:-} -std=c++17 -Wall -Werror "$consumer/main.cpp" -o "$scratch/pc_cpp" $(pkg-config --cflags --libs vqscope)
    LD_LIBRARY_PATH="$libdir" "$scratch/pc_c"
    LD_LIBRARY_PATH="$libdir" "$scratch/pc_cpp"
}
