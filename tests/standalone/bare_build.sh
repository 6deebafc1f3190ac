#!/bin/sh
# bare_build.sh SOURCE_DIR C_COMPILER CXX_COMPILER - the README's first command on a copy of the
# tree, as on a machine with only a compiler and CMake: GoogleTest disabled, and npm, node,
# pkg-config, protoc and doxygen hidden from the search path. The configure step must say in one
# line each that the tests are off and how the panel draws; the build must give the library,
# the tools and the demo, and the demo must run.
set -eu
src=$1
cc=$2
cxx=$3
jobs=${BARE_BUILD_JOBS:-4}

work=$(mktemp -d "${TMPDIR:-/tmp}/vqscope-bare.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "bare build: $*" >&2; exit 1; }

# The tree as git sees it (committed and new files, not ignored ones), else the directory
# without its build trees.
mkdir "$work/src"
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done; exit 0' sh |
        tar --null -T - -cf -) | tar -xf - -C "$work/src"
else
    (cd "$src" && tar --exclude='./build*' --exclude=node_modules -cf - .) | tar -xf - -C "$work/src"
fi
[ -f "$work/src/CMakeLists.txt" ] || fail "the copy of $src has no CMakeLists.txt"

# A search path with every program of this one but the hidden ones. CMake's own system
# directories are switched off below, or find_program would look there past PATH.
mkdir "$work/bin"
old_ifs=$IFS
IFS=:
for dir in $PATH; do
    # One link per name, the first directory of the search path winning (ln leaves what exists).
    [ -d "$dir" ] && ln -s -- "$dir"/* "$work/bin/" 2>/dev/null || true
done
IFS=$old_ifs
for name in npm npx node nodejs corepack pkg-config pkgconf protoc grpc_cpp_plugin doxygen; do
    rm -f "$work/bin/$name"
done
for name in npm node pkg-config; do
    if PATH=$work/bin command -v "$name" >/dev/null 2>&1; then fail "$name is still on the search path"; fi
done

build=$work/build
log=$work/configure.log
# The first command, with the hidden tools really absent to CMake too.
env -u CFLAGS -u CXXFLAGS -u LDFLAGS -u CPPFLAGS PATH="$work/bin" \
    cmake -S "$work/src" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$log" 2>&1 ||
    { cat "$log" >&2; fail "configure failed"; }
cat "$log"

# Exactly one line about GoogleTest, pointing at scripts/run-tests; one line about npm naming
# the panel's renderer; no warning blocks for the user to read through.
gtest_lines=$(grep -c -i 'googletest' "$log" || true)
[ "$gtest_lines" -eq 1 ] || fail "expected one line about GoogleTest, got $gtest_lines"
grep -i 'googletest' "$log" | grep -q 'tests are off.*scripts/run-tests' ||
    fail "the GoogleTest line does not say the tests are off until scripts/run-tests"
npm_lines=$(grep -c 'npm' "$log" || true)
[ "$npm_lines" -eq 1 ] || fail "expected one line about npm, got $npm_lines"
grep 'npm' "$log" | grep -q 'renderer' || fail "the npm line does not say how the panel draws"
if grep -q 'CMake \(Warning\|Error\|Deprecation\)' "$log"; then fail "the configure step warned"; fi
[ ! -e "$build/tests" ] || fail "tests were configured although GoogleTest is off"

env -u CFLAGS -u CXXFLAGS -u LDFLAGS -u CPPFLAGS PATH="$work/bin" \
    cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; fail "build failed"; }

for f in src/libvqscope.so vqlink/libvqlink.so cli/vqscope-info examples/vqscope-demo; do
    [ -e "$build/$f" ] || fail "the build did not make $f"
done
out=$(PATH="$work/bin" "$build/examples/vqscope-demo") || { echo "$out" >&2; fail "the demo failed"; }
echo "$out"
echo "$out" | grep -Eq 'REF1 waveform +1000 points, min -0\.800 V, max 0\.800 V' || fail "the demo did not read back its sine"
info=$(PATH="$work/bin" LD_LIBRARY_PATH= "$build/cli/vqscope-info") || { echo "$info" >&2; fail "vqscope-info failed"; }
echo "$info" | grep -q 'identification  VQAR,VQ7312VXI,SIMULATION' || fail "vqscope-info did not identify the simulator"
echo "bare build: configured without GoogleTest and npm, built and ran the demo"
