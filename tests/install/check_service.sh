#!/bin/sh
# check_service.sh DEB_DIR - the vqscope-server package's unit passes systemd-analyze verify
# against the package's own files, runs the packaged program as its own user with the token file
# at /etc/vqscope/token, listens on loopback unless the settings file says otherwise, and that
# user is the one the sysusers snippet and the postinst make. Without systemd-analyze the test
# is skipped (77), except under CI=1, where it fails.
set -eu
dir=$1
if ! command -v systemd-analyze >/dev/null 2>&1; then
    if [ "${CI:-}" = 1 ]; then
        echo "systemd-analyze is not installed (scripts/install-packages installs systemd)" >&2
        exit 1
    fi
    echo "systemd-analyze is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
deb=$(ls "$dir"/vqscope-server_*.deb)
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
unit="$work/root/usr/lib/systemd/system/vqscope-server.service"

# verify resolves ExecStart= and the units the service is ordered after in a root of the
# package's files over a copy of the machine's units, and finds the man: page of Documentation=.
mkdir -p "$work/verify/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$work/verify/usr/lib/systemd/"
cp -a "$work/root/." "$work/verify/"
if ! MANPATH="$work/root/usr/share/man" systemd-analyze verify --root="$work/verify" \
        "$work/verify/usr/lib/systemd/system/vqscope-server.service" >"$work/verify.log" 2>&1 ||
        [ -s "$work/verify.log" ]; then
    cat "$work/verify.log" >&2
    echo "systemd-analyze verify reports the lines above" >&2
    exit 1
fi

# setting NAME: the unit's value for NAME= (one line each)
setting() { sed -n "s/^$1=//p" "$unit"; }
test "$(setting User)" = vqscope
test "$(setting Group)" = vqscope
exec_start=$(setting ExecStart)
case "$exec_start" in
    "/usr/bin/vqscope-server --listen \${VQSCOPE_SERVER_LISTEN} --token-file /etc/vqscope/token "*) ;;
    *) echo "ExecStart is '$exec_start'" >&2; exit 1 ;;
esac
setting Environment | grep -qx 'VQSCOPE_SERVER_LISTEN=127.0.0.1:50051'
test "$(setting EnvironmentFile)" = "-/etc/default/vqscope-server"
# The settings file changes nothing until edited: every line is a comment.
if grep -v '^#' "$work/root/etc/default/vqscope-server" | grep -q .; then
    echo "/etc/default/vqscope-server sets something by default" >&2
    exit 1
fi
# One user for the service and the sysusers snippet.
grep -qx 'u vqscope - "vqscope instrument server" /nonexistent' "$work/root/usr/lib/sysusers.d/vqscope-server.conf"
for script in postinst prerm postrm; do
    sh -n "$work/control/$script"
done

# The maintainer scripts, run for real in a mount namespace of their own where /etc, /var/lib and
# the unit directory are overlays on scratch directories: nothing reaches the machine's own.
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "not root or no mount namespaces: the maintainer scripts were not run"
    echo "service unit ok"
    exit 0
fi
for layer in etc var units; do
    mkdir -p "$work/$layer/up" "$work/$layer/work"
done
cat >"$work/scripts.sh" <<'INNER'
set -eu
control=$1
unit=$2
expect() { if ! eval "$1"; then echo "FAIL: $2" >&2; exit 1; fi; }
# maintainer SCRIPT ARGS...: run as dpkg runs it (deb-systemd-helper insists on dpkg's variables)
maintainer() {
    script=$1
    shift
    DPKG_MAINTSCRIPT_PACKAGE=vqscope-server DPKG_MAINTSCRIPT_NAME=$script sh "$control/$script" "$@"
}
cp "$unit" /usr/lib/systemd/system/
maintainer postinst configure ""
expect 'getent passwd vqscope >/dev/null' "the postinst made no vqscope user"
expect '[ "$(getent passwd vqscope | cut -d: -f6)" = /nonexistent ]' "the user has a home"
expect '[ "$(getent passwd vqscope | cut -d: -f3)" -lt 1000 ]' "the user is not a system user"
expect '[ "$(stat -c %a:%U:%G /etc/vqscope/token)" = 600:vqscope:vqscope ]' \
    "the token is $(stat -c %a:%U:%G /etc/vqscope/token 2>&1), not 600:vqscope:vqscope"
expect 'grep -qxE "[0-9a-f]{32}" /etc/vqscope/token' "the token is not 128 random bits in hex"
expect '[ "$(stat -c %a:%U:%G /etc/vqscope)" = 750:root:vqscope ]' "/etc/vqscope is $(stat -c %a:%U:%G /etc/vqscope)"
expect '[ -z "$(find /etc/vqscope -name ".token.*")" ]' "a temporary token file was left"
expect '[ -L /etc/systemd/system/multi-user.target.wants/vqscope-server.service ]' "the unit was not enabled"
first=$(cat /etc/vqscope/token)
maintainer postinst configure 3.0.0
expect '[ "$(cat /etc/vqscope/token)" = "$first" ]' "an upgrade replaced the token"
printf 'chosen-by-the-administrator-1234\n' >/etc/vqscope/token
maintainer postinst configure 3.0.0
expect 'grep -qx chosen-by-the-administrator-1234 /etc/vqscope/token' "the postinst replaced a token it did not make"
maintainer prerm remove
maintainer postrm remove
expect '[ -e /etc/vqscope/token ]' "removing the package (not purging) took the token"
maintainer postrm purge
expect '[ ! -e /etc/vqscope/token ] && [ ! -e /etc/vqscope ]' "purging left the token"
INNER
if ! unshare -m sh -c '
    set -e
    w=$1
    mount -t overlay overlay -o lowerdir=/etc,upperdir=$w/etc/up,workdir=$w/etc/work /etc
    mount -t overlay overlay -o lowerdir=/var/lib,upperdir=$w/var/up,workdir=$w/var/work /var/lib
    mount -t overlay overlay -o lowerdir=/usr/lib/systemd/system,upperdir=$w/units/up,workdir=$w/units/work /usr/lib/systemd/system
    sh "$w/scripts.sh" "$w/control" "$2"
' sh "$work" "$unit"; then
    echo "the maintainer scripts failed (above)" >&2
    exit 1
fi
echo "service unit ok"
