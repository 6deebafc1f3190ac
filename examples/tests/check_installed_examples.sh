#!/bin/sh
# check_installed_examples.sh BUILD_DIR [PYTHON]
#
# What a new user does: install into a prefix of their own, copy an example out of
# PREFIX/share/vqscope/examples, build the C one with pkg-config and run the Python one with the
# installed package, neither changed. Both must print the values of the signals they load.
set -eu
build_dir=$1
python=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/vqexamples.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail() { echo "FAILED: $*" >&2; exit 1; }
expect() { # expect FILE PATTERN...: every pattern is a line of FILE (grep -E)
    file=$1; shift
    for pattern in "$@"; do
        grep -Eq -- "$pattern" "$file" || { cat "$file" >&2; fail "no line matching '$pattern' in $file"; }
    done
}

examples="$prefix/share/vqscope/examples"
for f in c/open_identify.c c/acquire_csv.c c/measurements.c c/two_instruments.c c/offline_test.c \
    python/acquire_csv.py python/plot_waveform.py; do
    test -f "$examples/$f" || fail "$examples/$f is not installed"
done
if find "$examples" -name 'run_example.cmake' -o -name 'standin_card.py' | grep -q .; then
    fail "the examples' test helpers are installed"
fi

# C: a copy in the user's own directory, built by hand with pkg-config.
libdir=$(dirname "$(find "$prefix" -name libvqscope.so.3 | head -n 1)")
export PKG_CONFIG_PATH="$libdir/pkgconfig"
mkdir "$work/mine"
cp "$examples/c/acquire_csv.c" "$work/mine/"
cd "$work/mine"
# shellcheck disable=SC2046 # the flags are words
cc ${CFLAGS:-} -std=c99 -Wall -Werror acquire_csv.c -o acquire_csv $(pkg-config --cflags --libs vqscope) -lm
LD_LIBRARY_PATH="$libdir" ./acquire_csv "SIM VQ7312 VXI" scope.csv >c.out 2>&1 || { cat c.out >&2; fail "the C example exited $?"; }
expect c.out '^INP1  1000 points, min -0\.800 V, max 0\.800 V' '^INP2  1000 points, min -0\.400 V, max 0\.400 V' \
    '^saved     1000 rows to scope\.csv'
expect scope.csv '^time_s,INP1_V,INP2_V$' '^2\.5e-07,0\.800000,0\.400000$'
# One that writes the simulator's result table needs the simulator's header from pkg-config too.
cp "$examples/c/measurements.c" "$work/mine/"
cc ${CFLAGS:-} -std=c99 -Wall -Werror measurements.c -o measurements $(pkg-config --cflags --libs vqscope)
LD_LIBRARY_PATH="$libdir" ./measurements >m.out 2>&1 || { cat m.out >&2; fail "the measurements example exited $?"; }
expect m.out '^immediate  INP1 PTP  = 1\.6 V' '^list 0\.7   INP2 PDUT = 50 %$'
# The offline program: the test signal and computed measurements come from the installed header.
cp "$examples/c/offline_test.c" "$work/mine/"
cc ${CFLAGS:-} -std=c99 -Wall -Werror offline_test.c -o offline_test $(pkg-config --cflags --libs vqscope)
LD_LIBRARY_PATH="$libdir" ./offline_test >o.out 2>&1 || { cat o.out >&2; fail "the offline example exited $?"; }
expect o.out '^peak-to-peak   2\.055 V$' '^limit peak-to-peak 1\.9 V \.\. 2\.2 V: PASS$' \
    '^limit frequency    1\.05 MHz \.\. 1\.1 MHz: FAIL$'

# Python: the installed package only. A scratch prefix is not on the interpreter's path, so
# PYTHONPATH names the package's directory; the package finds its driver in its own prefix.
if [ -n "$python" ]; then
    package=$(find "$prefix" -path '*/vqscope/__init__.py' | head -n 1)
    [ -n "$package" ] || fail "the Python package is not installed"
    site=$(dirname "$(dirname "$package")")
    cp "$examples/python/acquire_csv.py" "$work/mine/"
    env -u VQSCOPE_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$site" ${VQ_PYTHON_PRELOAD:+LD_PRELOAD=$VQ_PYTHON_PRELOAD} \
        "$python" acquire_csv.py "SIM VQ7311 LAN" py.csv >py.out 2>&1 || { cat py.out >&2; fail "the Python example exited $?"; }
    expect py.out '^INP1  1000 points, min -0\.800 V, max 0\.800 V' '^saved     1000 rows to py\.csv'
    expect py.csv '^time_s,INP1_V,INP2_V$' '^7\.5e-07,-0\.800000,-0\.400000$'
    # It used the installed driver, not the build's.
    env -u VQSCOPE_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$site" ${VQ_PYTHON_PRELOAD:+LD_PRELOAD=$VQ_PYTHON_PRELOAD} \
        "$python" -c 'import vqscope; print(vqscope.lib._name)' >lib.out
    expect lib.out "^$prefix/"
fi
echo "installed examples ok"
