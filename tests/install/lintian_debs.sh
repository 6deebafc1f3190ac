#!/bin/sh
# lintian_debs.sh DEB_DIR - every package and debug package passes lintian at its default level:
# no error and no warning (an override only in packaging/PACKAGE/lintian-overrides, with its
# reason). Without lintian the test is skipped (77), except under CI=1, where it fails.
set -eu
dir=$1
if ! command -v lintian >/dev/null 2>&1; then
    if [ "${CI:-}" = 1 ]; then
        echo "lintian is not installed (scripts/install-packages installs it)" >&2
        exit 1
    fi
    echo "lintian is not installed: skipped (scripts/install-packages installs it)"
    exit 77
fi
set -- "$dir"/*.deb "$dir"/*.ddeb
[ -e "$1" ] || { echo "no packages in $dir" >&2; exit 1; }
# Tags of every level are listed; the run fails on errors and warnings only.
if ! lintian --fail-on error,warning "$@" >"$dir/lintian.log" 2>&1; then
    cat "$dir/lintian.log" >&2
    echo "lintian reports the tags above" >&2
    exit 1
fi
if grep -q '^[EW]: ' "$dir/lintian.log"; then
    cat "$dir/lintian.log" >&2
    exit 1
fi
echo "lintian: no error and no warning in $# packages"
cat "$dir/lintian.log"
