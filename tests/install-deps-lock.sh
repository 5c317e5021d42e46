#!/usr/bin/env bash
# SPDX-License-Identifier: MIT

# scripts/install-deps.sh while another package manager holds Debian's package
# lock: it says so and waits, runs apt-get only once the lock is let go, and
# gives up after its limit. Two files of our own stand in for Debian's locks,
# held as apt and dpkg hold theirs (an fcntl write lock on the whole file);
# apt-get, dpkg-query and sudo are stand-ins that record their calls, so
# nothing is installed and no root is needed.
# Usage: tests/install-deps-lock.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dokk-lock-test.XXXXXX")
holders=()
cleanup() {
    local pid
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# lock.pl hold FILE SECONDS: holds the lock as apt does, until killed or done.
# lock.pl held FILE: prints the pid of a process that holds it, as apt asks
# before it gives up (F_GETLK), or nothing.
cat >"$work/lock.pl" <<'EOF'
use strict;
use Fcntl qw(:DEFAULT :seek);
my ($verb, $file, $seconds) = @ARGV;
open(my $fh, "+<", $file) or die "$file: $!";
# struct flock on Linux x86_64: l_type, l_whence, l_start, l_len, l_pid.
my $request = pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0);
if ($verb eq "hold") {
    fcntl($fh, F_SETLK, $request) or die "lock $file: $!";
    sleep $seconds;
} else {
    fcntl($fh, F_GETLK, $request) or die "F_GETLK $file: $!";
    my ($type, undef, undef, undef, $pid) = unpack("s s x4 q q i x4", $request);
    print "$pid\n" if $type != F_UNLCK;
}
EOF

mkdir "$work/bin"
# Nothing is installed, so every package is missing.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# Records each call and whether a lock was held at that moment; the test's
# own hook may take a lock after "update", as a package manager that starts
# between the two steps would.
cat >"$work/bin/apt-get" <<EOF
#!/usr/bin/env bash
held=free
for file in "$work/dpkg-lock" "$work/lists-lock"; do
    holder=\$(perl "$work/lock.pl" held "\$file") || holder="unknown: F_GETLK failed"
    [ -z "\$holder" ] || held="held by \$holder"
done
echo "\$1 \$held" >>"$work/calls"
[ "\$1" != update ] || [ ! -x "$work/after-update" ] || "$work/after-update"
EOF
chmod +x "$work/bin/"*

hold() { # FILE SECONDS
    perl "$work/lock.pl" hold "$1" "$2" &
    holders+=($!)
    # Held before the script looks.
    local tries=0 holder
    while :; do
        holder=$(perl "$work/lock.pl" held "$1") || { echo "FAIL: F_GETLK failed on $1" >&2; exit 1; }
        [ -z "$holder" ] || break
        tries=$((tries + 1))
        [ $tries -lt 100 ] || { echo "FAIL: could not take the test lock on $1" >&2; exit 1; }
        sleep 0.05
    done
}

failures=0
check() { # WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok   $row: $what"; else echo "FAIL $row: $what" >&2; failures=$((failures + 1)); fi
}
contains() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qF -- "$2" <<<"$1"; }
within() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# Runs install-deps.sh with the stand-ins; sets out, err, status, calls, took.
run() { # [VAR=VALUE...]
    rm -f "$work/calls"
    local start=$SECONDS
    status=0
    env PATH="$work/bin:$PATH" TMPDIR="$work" DOKK_PACKAGE_LOCKS="$work/dpkg-lock:$work/lists-lock" "$@" \
        "$source_dir/scripts/install-deps.sh" run >"$work/out" 2>"$work/err" || status=$?
    took=$((SECONDS - start))
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    calls=$(cat "$work/calls" 2>/dev/null || true)
}

reset() {
    local pid
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    holders=()
    rm -f "$work/after-update"
    : >"$work/dpkg-lock"
    : >"$work/lists-lock"
}

row="no lock held"
reset
run
check "succeeds" [ "$status" -eq 0 ]
check "says nothing of a lock" lacks "$out$err" "lock"
check "updates, then installs, with the locks free" [ "$calls" = $'update free\ninstall free' ]

row="lock held for 3 s, the default limit"
reset
hold "$work/lists-lock" 3
holder=${holders[0]}
run
check "succeeds" [ "$status" -eq 0 ]
check "says who holds the lock and how long it waits" \
    contains "$out" "Debian's package lock is held by process $holder (perl): waiting up to 2 minutes for it"
check "says when it was let go" contains "$out" "the package lock was let go after"
check "waited for it" [ "$took" -ge 2 ]
check "runs apt-get only once it is free" [ "$calls" = $'update free\ninstall free' ]

row="lock held past a 2 s limit"
reset
hold "$work/dpkg-lock" 60
holder=${holders[0]}
run DOKK_PACKAGE_LOCK_SECONDS=2
check "fails" [ "$status" -eq 1 ]
check "says it waits" contains "$out" "held by process $holder (perl): waiting up to 2 s for it"
check "gives up, saying who still holds it" \
    contains "$err" "error: Debian's package lock is still held by process $holder (perl) after 2 s"
check "waited the limit, not much more" within "$took" 2 6
check "never runs apt-get" [ -z "$calls" ]

row="lock taken between the update and the install"
reset
cat >"$work/after-update" <<EOF
#!/bin/sh
perl "$work/lock.pl" hold "$work/dpkg-lock" 3 >/dev/null 2>&1 &
while [ -z "\$(perl "$work/lock.pl" held "$work/dpkg-lock")" ]; do sleep 0.05; done
EOF
chmod +x "$work/after-update"
run
check "succeeds" [ "$status" -eq 0 ]
check "says it waits before the install" contains "$out" "waiting up to 2 minutes for it"
check "installs only once the lock is free" [ "$calls" = $'update free\ninstall free' ]

if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed; the script's output of the last run:" >&2
    echo "$out" >&2
    echo "$err" >&2
    exit 1
fi
