#!/bin/sh
# Makes the Debian packages of a build (cpack -G DEB), checks their names, dependencies and
# contents, unpacks them into a scratch root (dpkg-deb -x: nothing is installed on the
# machine), and from there builds and runs the consumer programs, imports the Python binding
# with no path set but the root's, and runs the installed vqscope-info.
set -eu
build_dir=$1
. "$(dirname "$0")/consume.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
test -n "$version"

if ! cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/debs" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    exit 1
fi

# package FILE-GLOB: the one .deb of that name
package() {
    found=$(find "$work/debs" -maxdepth 1 -name "$1_${version}_*.deb")
    if [ "$(printf '%s\n' "$found" | grep -c .)" != 1 ]; then
        echo "expected one package $1 $version, found: $found" >&2
        exit 1
    fi
    printf '%s\n' "$found"
}
# depends PACKAGE TEXT...: each text is one of the package's dependencies
depends() {
    deb=$(package "$1")
    shift
    fields=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//')
    for want in "$@"; do
        if ! printf '%s\n' "$fields" | grep -qxF "$want"; then
            echo "$(basename "$deb") does not depend on '$want': $fields" >&2
            exit 1
        fi
    done
}
# The C library's version is what dpkg-shlibdeps finds on the build machine.
if ! dpkg-deb -f "$(package libvqscope3)" Depends | grep -q '^libc6 (>= [0-9.]*)'; then
    echo "libvqscope3 does not depend on the C library" >&2
    exit 1
fi
depends libvqscope-dev "libvqscope3 (= $version)"
depends python3-vqscope "libvqscope3 (= $version)" python3
depends vqscope-tools "libvqscope3 (= $version)" "python3-vqscope (= $version)"
test "$(dpkg-deb -f "$(package python3-vqscope)" Architecture)" = all

# Every file belongs to one package, and each part to the package made for it.
for deb in "$work"/debs/*.deb; do
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed "s|\$| $(dpkg-deb -f "$deb" Package)|"
done | sort >"$work/files"
if awk '{print $1}' "$work/files" | uniq -d | grep .; then
    echo "files in more than one package (above)" >&2
    exit 1
fi
owner() {
    if ! grep -qxF "./$1 $2" "$work/files"; then
        echo "$1 is not in $2: $(grep -F "./$1 " "$work/files" || echo nowhere)" >&2
        exit 1
    fi
}
owner usr/lib/libvqscope.so.3 libvqscope3
owner usr/lib/libvqscope.so libvqscope-dev
owner usr/include/vqscope.h libvqscope-dev
owner usr/include/vqscopesim/vqscopesim.h libvqscope-dev
owner usr/lib/pkgconfig/vqscope.pc libvqscope-dev
owner usr/lib/cmake/vqscope/vqscopeConfig.cmake libvqscope-dev
owner usr/lib/python3/dist-packages/vqscope/__init__.py python3-vqscope
owner usr/bin/vqscope-info vqscope-tools
owner usr/bin/vqscope-panel vqscope-tools
owner usr/lib/vqlink-trace/libvqlink.so vqscope-tools
if grep -q "vqlink-standin" "$work/files"; then
    echo "the stand-in I/O library is packaged" >&2
    exit 1
fi

root="$work/root"
for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$root"
done

consume "$root/usr" "$work"

# The binding finds the driver of the root it lies in, with nothing set but the module path.
env -u VQSCOPE_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c "
import os, vqscope
assert vqscope.__file__.startswith('$root/'), vqscope.__file__
assert os.path.realpath(vqscope.lib._name).startswith(os.path.realpath('$root') + '/'), vqscope.lib._name
print(vqscope.Scope('SIM VQ7312 VXI').idn)
" | grep -qx "VQAR,VQ7312VXI,SIMULATION"

# Installed programs find the root's driver through a run path relative to themselves.
for program in "$root"/usr/bin/*; do
    if readelf -h "$program" >/dev/null 2>&1; then
        runpath=$(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
        case "$runpath" in
            '$ORIGIN/'*) ;;
            *) echo "$(basename "$program") run path is '$runpath', not relative to the program" >&2; exit 1 ;;
        esac
    fi
done
env -u LD_LIBRARY_PATH -u VQSCOPE_LIBRARY "$root/usr/bin/vqscope-info" "SIM VQ7312 VXI" | grep -q "Rev3.0"
echo "debian packages ok"
