#!/bin/sh
# Installs the build into a scratch prefix and runs the installed vqscope-info with no library
# search path set: its run path alone must lead it to the prefix's driver.
set -eu
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
info="$prefix/bin/vqscope-info"
driver=$(find "$prefix" -name libvqscope.so.3 | head -n 1)
test -x "$info" && test -n "$driver"
runpath=$(readelf -d "$info" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
case "$runpath" in
    '$ORIGIN/'*) ;;
    *) echo "vqscope-info run path is '$runpath', not relative to the program" >&2; exit 1 ;;
esac
# Moved elsewhere, the prefix still works: nothing in it points at where it was installed.
mv "$prefix" "$work/moved"
out=$(env -u LD_LIBRARY_PATH -u VQSCOPE_LIBRARY "$work/moved/bin/vqscope-info" "SIM VQ7312 VXI")
echo "$out"
echo "$out" | grep -q "Rev3.0"
echo "$out" | grep -q "VQAR,VQ7312VXI,SIMULATION"
