# SPDX-License-Identifier: MIT

# Sourced by install-deps.sh and qt-source.sh, not run: waits, saying so,
# while another package manager (apt, dpkg, unattended-upgrades, PackageKit)
# holds one of Debian's package locks, which apt-get would otherwise fail on at
# once. apt and dpkg take them with fcntl locks; the kernel lists every lock
# held in /proc/locks by device and inode, which anyone may read, root or not.

# The locks apt-get update and apt-get install take (DOKK_PACKAGE_LOCKS, a
# colon-separated list, stands in for them in the tests).
IFS=: read -r -a package_locks <<<"${DOKK_PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend:/var/lib/dpkg/lock:/var/lib/apt/lists/lock:/var/cache/apt/archives/lock}"
package_lock_seconds=${DOKK_PACKAGE_LOCK_SECONDS:-120}

# Prints "process PID (NAME)" for a process that holds one of the locks, or
# nothing when none is held.
package_lock_holder() {
    local file ids=()
    for file in "${package_locks[@]}"; do
        [ -e "$file" ] && ids+=("$(stat -L -c '%Hd %Ld %i' "$file" | awk '{ printf "%02x:%02x:%s", $1, $2, $3 }')")
    done
    [ ${#ids[@]} -gt 0 ] && [ -r /proc/locks ] || return 0
    # A line: "1: POSIX  ADVISORY  WRITE PID MAJOR:MINOR:INODE START END"; one
    # with "->" is a process waiting for that lock, not holding it.
    local pid
    pid=$(awk -v ids="${ids[*]}" 'BEGIN { n = split(ids, list, " "); for (i = 1; i <= n; i++) held[list[i]] = 1 }
        $2 != "->" && ($6 in held) { print $5; exit }' /proc/locks)
    [ -n "$pid" ] || return 0
    local name
    name=$(cat "/proc/$pid/comm" 2>/dev/null) || name=""
    if [ "$pid" -gt 0 ] 2>/dev/null; then
        echo "process $pid${name:+ ($name)}"
    else
        echo "another process"
    fi
}

describe_seconds() {
    if [ $(($1 % 60)) -eq 0 ] && [ "$1" -ge 60 ]; then
        [ "$1" -eq 60 ] && echo "1 minute" || echo "$(($1 / 60)) minutes"
    else
        echo "$1 s"
    fi
}

# Returns at once when no lock is held; otherwise says who holds it and waits
# up to package_lock_seconds for it to be let go, and fails after that.
wait_for_package_lock() {
    local holder start=$SECONDS
    holder=$(package_lock_holder)
    [ -n "$holder" ] || return 0
    echo "  Debian's package lock is held by $holder: waiting up to $(describe_seconds "$package_lock_seconds") for it"
    while holder=$(package_lock_holder) && [ -n "$holder" ]; do
        if [ $((SECONDS - start)) -ge "$package_lock_seconds" ]; then
            echo "error: Debian's package lock is still held by $holder after $(describe_seconds "$package_lock_seconds"); run this again when it has finished" >&2
            return 1
        fi
        sleep 1
    done
    echo "  the package lock was let go after $((SECONDS - start)) s"
}
