#!/bin/sh
# The panel's npm step where npm cannot help: npm present but no registry reachable (and an
# empty cache), and an npm that fails outright. Each must succeed, print exactly one line that
# names the built-in renderer, and leave no plotting library or stamp behind (so that the
# server does not offer a library that is not there).
set -eu
panel=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # name, npm program, then environment assignments for it
    name=$1 npm=$2
    shift 2
    dir=$work/$name
    mkdir -p "$dir/vendor"
    echo stale >"$dir/vendor/uPlot.iife.min.js"  # left by an earlier, successful build
    if ! env "$@" cmake -DNPM="$npm" -DSOURCE="$panel" -DWORK="$dir/npm" -DVENDOR="$dir/vendor" \
            -DSTAMP="$dir/stamp" -P "$panel/npm_install.cmake" >"$dir/out" 2>&1; then
        echo "$name: the npm step failed the build:"; cat "$dir/out"; failures=$((failures + 1)); return
    fi
    lines=$(grep -c . "$dir/out" || true)
    if [ "$lines" -ne 1 ] || ! grep -q "the panel uses its built-in renderer" "$dir/out"; then
        echo "$name: expected one line naming the built-in renderer, got $lines:"; cat "$dir/out"
        failures=$((failures + 1))
    fi
    if [ -e "$dir/stamp" ] || [ -e "$dir/vendor/uPlot.iife.min.js" ]; then
        echo "$name: a stamp or plotting library was left behind"; failures=$((failures + 1))
    fi
    echo "$name: $(cat "$dir/out")"
}

if command -v npm >/dev/null 2>&1; then
    # Port 9 (discard) on the loopback: nothing listens there, so every fetch is refused at once.
    check no-registry "$(command -v npm)" npm_config_registry=http://127.0.0.1:9/ \
        npm_config_cache="$work/cache" npm_config_offline=false HOME="$work"
fi
check npm-fails /bin/false
check no-npm ""
[ "$failures" -eq 0 ]
