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

# Every installed program has its manual page.
for program in "$prefix"/bin/*; do
    test -f "$prefix/share/man/man1/$(basename "$program").1.gz" || { echo "$(basename "$program") has no manual page" >&2; exit 1; }
done
test -f "$prefix/share/doc/vqscope/LICENSE"
test -f "$prefix/share/vqscope/examples/traces/session.jsonl"

# Debian's python3 finds the binding under the prefix through the path file in its own
# PREFIX/lib/python3.X/dist-packages (which it searches for /usr/local), and the binding its
# driver and the remote client's modules with nothing set.
site=$(/usr/bin/python3 -c "import sys; print('$prefix/lib/python%d.%d/dist-packages' % sys.version_info[:2])")
test -f "$site/vqscope.pth"
# A sanitized driver in an interpreter that is not: its runtime must be loaded first
# (VQ_PYTHON_PRELOAD, set by the suite in sanitizer builds).
env -u VQSCOPE_LIBRARY -u VQSCOPE_RPC_PATH -u LD_LIBRARY_PATH -u PYTHONPATH \
    ${VQ_PYTHON_PRELOAD:+LD_PRELOAD=$VQ_PYTHON_PRELOAD ASAN_OPTIONS=detect_leaks=0:abort_on_error=1} \
    /usr/bin/python3 -c "
import site, os
site.addsitedir('$site')
import vqscope
assert vqscope.__file__.startswith('$prefix/lib/python3/dist-packages/'), vqscope.__file__
assert os.path.realpath(vqscope.lib._name).startswith(os.path.realpath('$prefix') + '/'), vqscope.lib._name
print(vqscope.Scope('SIM VQ7312 VXI').idn)
if os.path.exists('$prefix/bin/vqscope-server'):
    import vqscope.remote
    vqscope.remote._modules()
" | grep -qx "VQAR,VQ7312VXI,SIMULATION"

# find_package and pkg-config, from the prefix moved elsewhere (relocatable)
mv "$prefix" "$work/moved"
consume "$work/moved" "$work"
echo "install ok"
