#!/bin/sh
# build_debs.sh BUILD_DIR OUT_DIR - makes the Debian packages of a build (cpack -G DEB) into
# OUT_DIR, afresh, for the package tests that read them. cpack's own log is shown on failure
# (the symbols check prints there which exported name does not match the symbols file).
set -eu
build_dir=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    exit 1
fi
# Only the packages stay: the staging tree would be unpacked by nobody.
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb >/dev/null
echo "packages made in $out"
