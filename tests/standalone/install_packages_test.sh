#!/bin/sh
# install_packages_test.sh SCRIPT PYTHON - scripts/install-packages against stand-in dpkg-query,
# apt-get and id commands and a lock file of its own that a helper process holds: it installs only
# what is missing and says so, waits for a held lock with a message and goes on when it is freed,
# gives up after its limit, and tells a user who is not root the command to run.
set -eu
script=$1
python=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vqscope-packages.XXXXXX")
holder=""
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# dpkg-query reports the packages in $work/installed as installed; apt-get appends its
# arguments to $work/apt.log; id answers $work/uid; node and npm are there.
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<EOF
#!/bin/sh
for last; do :; done
grep -qx "\$last" "$work/installed" && printf 'install ok installed' || exit 1
EOF
cat >"$work/bin/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt.log"
EOF
cat >"$work/bin/id" <<EOF
#!/bin/sh
cat "$work/uid"
EOF
printf '#!/bin/sh\n' >"$work/bin/node"
cp "$work/bin/node" "$work/bin/npm"
chmod +x "$work/bin/"*
lock=$work/lock
touch "$lock"

# Everything installed but the given packages.
all_but() {
    sed -n '/^PACKAGES="/,/"$/p' "$script" | tr -d '"' | sed 's/^PACKAGES=//' | tr ' ' '\n' | grep . >"$work/all"
    if [ $# -gt 0 ]; then
        printf '%s\n' "$@" >"$work/left-out"
        grep -vxF -f "$work/left-out" "$work/all" >"$work/installed" || true
    else
        cp "$work/all" "$work/installed"
    fi
    [ "$(wc -l <"$work/all")" -gt 10 ] || fail "could not read the package list from $script"
    rm -f "$work/apt.log"
}
run() {
    PATH="$work/bin:$PATH" VQSCOPE_PACKAGE_LOCKS="$lock" "$@"
}
# Polls for a condition that the test then asserts; the bound only ends a hung run.
wait_for_text() {
    n=0
    until grep -q "$2" "$1" 2>/dev/null; do
        n=$((n + 1))
        [ "$n" -lt 6000 ] || { echo "never saw '$2' in $1" >&2; return 1; }
        sleep 0.01
    done
}
hold_lock() {
    rm -f "$work/held"
    "$python" -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+")
fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], "w").write("held\n")
while True:
    time.sleep(60)' "$lock" "$work/held" &
    holder=$!
    wait_for_text "$work/held" held
}
release_lock() {
    kill "$holder"
    wait "$holder" 2>/dev/null || true
    holder=""
}

echo 0 >"$work/uid"

# --- nothing missing: silent, apt-get never runs ---
all_but
out=$(run sh "$script" 2>&1) || fail "nothing missing: exit $?"
[ -z "$out" ] || fail "nothing missing, yet it said: $out"
[ ! -e "$work/apt.log" ] || fail "nothing missing, yet apt-get ran: $(cat "$work/apt.log")"

# --- two missing: both named, exactly they are installed, after an update ---
all_but libgtest-dev python3-waitress
out=$(run sh "$script" 2>&1) || fail "two missing: exit $?"
echo "$out" | grep -qx "Installing the missing packages: libgtest-dev python3-waitress" ||
    fail "two missing: it did not say what it installs: $out"
sed -n 1p "$work/apt.log" | grep -q ' update' || fail "two missing: apt-get did not update first"
sed -n 2p "$work/apt.log" | grep -Eq 'install -y -qq libgtest-dev python3-waitress$' ||
    fail "two missing: apt-get was asked for: $(sed -n 2p "$work/apt.log")"
[ "$(wc -l <"$work/apt.log")" -eq 2 ] || fail "two missing: apt-get ran $(wc -l <"$work/apt.log") times"
grep -q 'DPkg::Lock::Timeout=' "$work/apt.log" || fail "apt-get was not told to wait for the lock itself"

# --- a held lock: it waits, says for whom, and installs once the lock is freed ---
all_but doxygen
hold_lock
run sh "$script" >"$work/out" 2>&1 &
installer=$!
wait_for_text "$work/out" "Waiting for another package manager (process $holder, python"
[ ! -e "$work/apt.log" ] || fail "held lock: apt-get ran while the lock was held"
release_lock
status=0
wait "$installer" || status=$?
[ "$status" -eq 0 ] || fail "held lock: exit $status after the lock was freed: $(cat "$work/out")"
grep -Eq 'install -y -qq doxygen$' "$work/apt.log" 2>/dev/null || fail "held lock: doxygen was not installed afterwards"
[ "$(grep -c Waiting "$work/out")" -eq 1 ] || fail "held lock: the waiting message is not said once: $(cat "$work/out")"

# --- a lock that stays held: it gives up after its limit, without running apt-get ---
all_but doxygen
hold_lock
status=0
out=$(VQSCOPE_LOCK_WAIT=1 run sh "$script" 2>&1) || status=$?
release_lock
[ "$status" -eq 3 ] || fail "lock kept: exit $status, wanted 3"
echo "$out" | grep -q "Gave up after [0-9]* s: the package manager lock is still held by process" ||
    fail "lock kept: no message on giving up: $out"
[ ! -e "$work/apt.log" ] || fail "lock kept: apt-get ran"

# --- not root: the command to run, nothing installed ---
all_but cmake
echo 1000 >"$work/uid"
status=0
out=$(run sh "$script" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "not root: exit $status, wanted 2"
echo "$out" | grep -qx "Install them with:  sudo apt-get install -y cmake" || fail "not root: no command given: $out"
[ ! -e "$work/apt.log" ] || fail "not root: apt-get ran"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install-packages: every case passed"
