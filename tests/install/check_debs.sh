#!/bin/sh
# check_debs.sh DEB_DIR - the Debian packages made by build_debs.sh: their names, dependencies,
# maintainer scripts and contents (every file in one package, stripped programs with their debug
# files, a manual page for every program, the licence and change logs in every documentation
# directory); then, unpacked into a scratch root (dpkg-deb -x: nothing is installed on the
# machine), the consumer programs build and run against it, the Python binding and its remote
# client import with no path set but the root's, and the root's vqscope-info and vqscope-server
# run from there.
set -eu
dir=$1
. "$(dirname "$0")/consume.sh"
work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
version=$(dpkg-deb -f "$(ls "$dir"/libvqscope3_*.deb)" Version)
test -n "$version"

# package NAME: the one .deb of that name
package() {
    found=$(find "$dir" -maxdepth 1 -name "$1_${version}_*.deb")
    if [ "$(printf '%s\n' "$found" | grep -c .)" != 1 ]; then
        echo "expected one package $1 $version, found: $found" >&2
        exit 1
    fi
    printf '%s\n' "$found"
}
# field PACKAGE FIELD TEXT...: each text is one entry of the package's FIELD
field() {
    deb=$(package "$1")
    name=$2
    shift 2
    entries=$(dpkg-deb -f "$deb" "$name" | tr ',' '\n' | sed 's/^ *//')
    for want in "$@"; do
        if ! printf '%s\n' "$entries" | grep -qxF "$want"; then
            echo "$(basename "$deb") has no '$want' in $name: $entries" >&2
            exit 1
        fi
    done
}
# The C library's version is what dpkg-shlibdeps finds on the build machine.
if ! dpkg-deb -f "$(package libvqscope3)" Depends | grep -q '^libc6 (>= [0-9.]*)'; then
    echo "libvqscope3 does not depend on the C library" >&2
    exit 1
fi
field libvqscope-dev Depends "libvqscope3 (= $version)"
field python3-vqscope Depends "libvqscope3 (= $version)" python3
field python3-vqscope Recommends python3-numpy
field python3-vqscope Suggests python3-grpcio
field vqscope-tools Depends "libvqscope3 (= $version)" "python3-vqscope (= $version)" python3-waitress
field vqscope-server Depends "libvqscope3 (= $version)" adduser
test "$(dpkg-deb -f "$(package python3-vqscope)" Architecture)" = all

packages="libvqscope3 libvqscope-dev python3-vqscope vqscope-tools vqscope-server"
for name in $packages; do
    deb=$(package "$name")
    # A maintainer address the project controls: a placeholder at an example domain.
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    if ! printf '%s\n' "$maintainer" | grep -qE '<[^@>]+@example\.(org|com|net)>$'; then
        echo "$name: maintainer '$maintainer' is not at an example domain" >&2
        exit 1
    fi
    # No maintainer script refreshes the library cache itself: libvqscope3 has a trigger.
    mkdir "$work/control-$name"
    dpkg-deb -e "$deb" "$work/control-$name"
    if grep -l ldconfig "$work/control-$name"/post* "$work/control-$name"/pre* 2>/dev/null; then
        echo "$name: a maintainer script calls ldconfig (above)" >&2
        exit 1
    fi
done
grep -qx 'activate-noawait ldconfig' "$work/control-libvqscope3/triggers"
test -f "$work/control-libvqscope3/symbols"
test ! -e "$work/control-libvqscope3/postinst"
grep -q '^libvqscope 3 libvqscope3 (>= ' "$work/control-libvqscope3/shlibs"
grep -qx '/etc/default/vqscope-server' "$work/control-vqscope-server/conffiles"

# Every file belongs to one package, and each part to the package made for it.
for deb in "$dir"/*.deb; do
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
libdir=$(sed -n 's|^\./\(usr/lib.*\)/libvqscope\.so\.3 libvqscope3$|\1|p' "$work/files")
test -n "$libdir" || { echo "libvqscope.so.3 is in no library directory of libvqscope3" >&2; exit 1; }
owner "$libdir/libvqscope.so.3" libvqscope3
owner "$libdir/libvqscope.so" libvqscope-dev
owner usr/include/vqscope.h libvqscope-dev
owner usr/include/vqscopesim/vqscopesim.h libvqscope-dev
owner "$libdir/pkgconfig/vqscope.pc" libvqscope-dev
owner "$libdir/cmake/vqscope/vqscopeConfig.cmake" libvqscope-dev
owner usr/share/vqscope/examples/traces/session.jsonl libvqscope-dev
owner usr/lib/python3/dist-packages/vqscope/__init__.py python3-vqscope
owner usr/lib/python3/dist-packages/vqscope/_rpc/vqscope_rpc_index.py python3-vqscope
owner usr/lib/python3/dist-packages/vqscope/_rpc/vqscope_session_pb2_grpc.py python3-vqscope
owner usr/bin/vqscope-info vqscope-tools
owner usr/bin/vqscope-panel vqscope-tools
owner usr/bin/vqscope-replay vqscope-tools
owner "$libdir/vqlink-trace/libvqlink.so" vqscope-tools
owner "$libdir/vqlink-replay/libvqlink.so" vqscope-tools
owner usr/bin/vqscope-server vqscope-server
owner usr/bin/vqscope-remote-info vqscope-server
owner usr/lib/systemd/system/vqscope-server.service vqscope-server
owner usr/lib/sysusers.d/vqscope-server.conf vqscope-server
owner etc/default/vqscope-server vqscope-server
if grep -q "vqlink-standin" "$work/files"; then
    echo "the stand-in I/O library is packaged" >&2
    exit 1
fi
# Every program has its manual page in its own package.
grep '^\./usr/bin/' "$work/files" | while read -r path pkg; do
    owner "usr/share/man/man1/$(basename "$path").1.gz" "$pkg"
done
# Every package documents its licence and changes in its own directory.
for name in $packages; do
    for doc in copyright changelog.gz LICENSE CHANGELOG.md; do
        owner "usr/share/doc/$name/$doc" "$name"
    done
done

root="$work/root"
for deb in "$dir"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
for ddeb in "$dir"/*.ddeb; do
    dpkg-deb -x "$ddeb" "$work/debug"
done
cmp "$root/usr/share/doc/libvqscope3/LICENSE" "$(dirname "$0")/../../LICENSE"
gzip -dc "$root/usr/share/doc/libvqscope3/changelog.gz" | head -n 1 | grep -q "^vqscope ($version) "

# Stripped programs and libraries, each with its debug file under its build id.
find "$root" -type f | while read -r file; do
    readelf -h "$file" >/dev/null 2>&1 || continue
    name=${file#"$root"/}
    if readelf -S -W "$file" | grep -qE ' \.(symtab|debug_info) '; then
        echo "$name is not stripped" >&2
        exit 1
    fi
    readelf -S -W "$file" | grep -q ' \.gnu_debuglink ' || { echo "$name has no debug link" >&2; exit 1; }
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    rest=${id#??}
    debug="$work/debug/usr/lib/debug/.build-id/${id%"$rest"}/$rest.debug"
    test -f "$debug" || { echo "$name: no debug file for build id $id in a -dbgsym package" >&2; exit 1; }
done

consume "$root/usr" "$work"

# The binding finds the driver of the root it lies in, with nothing set but the module path;
# the remote client finds its generated modules in the package.
python_path="$root/usr/lib/python3/dist-packages"
env -u VQSCOPE_LIBRARY -u VQSCOPE_RPC_PATH -u LD_LIBRARY_PATH PYTHONPATH="$python_path" /usr/bin/python3 -c "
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

# The root's server, asked by the root's Python client with no path set.
printf 'packaged-server-token-0123456789\n' >"$work/token"
chmod 600 "$work/token"
env -u LD_LIBRARY_PATH "$root/usr/bin/vqscope-server" --token-file "$work/token" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
# The first line names the address once the server listens (or the server has ended).
while ! grep -q '^vqscope-server listening on ' "$work/server.out" && kill -0 "$server_pid" 2>/dev/null; do
    sleep 0.05
done
address=$(sed -n 's/^vqscope-server listening on \([^ ]*\) .*/\1/p' "$work/server.out")
test -n "$address" || { cat "$work/server.err" >&2; echo "the packaged server did not start" >&2; exit 1; }
env -u VQSCOPE_LIBRARY -u VQSCOPE_RPC_PATH -u LD_LIBRARY_PATH PYTHONPATH="$python_path" /usr/bin/python3 -c "
import vqscope.remote
assert vqscope.remote.__file__.startswith('$root/'), vqscope.remote.__file__
with vqscope.remote.connect('$address', token='packaged-server-token-0123456789') as client:
    with client.Scope('SIM VQ7312 VXI') as scope:
        print(scope.idn)
" | grep -qx "VQAR,VQ7312VXI,SIMULATION"
echo "debian packages ok"
