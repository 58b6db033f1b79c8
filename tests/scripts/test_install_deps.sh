#!/usr/bin/env bash
# The dependency script on a machine whose package manager is busy: it says that it waits, tries
# again and succeeds once the lock is free, on a German system as well; other failures end it at
# once. apt-get, dpkg-query and sudo are stand-ins that record their calls.
set -uo pipefail

script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# Fails with the lock message for as many calls as $work/busy says, then with $work/fail's text.
# Like apt-get, it tells of the lock in the language of its messages' locale.
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/calls"
busy=\$(cat "$work/busy")
if [ "\$busy" -gt 0 ]; then
    echo \$((busy - 1)) >"$work/busy"
    case "\${LC_ALL:-\${LC_MESSAGES:-\${LANG:-C}}}" in
    C | C.* | POSIX)
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2 ;;
    *)
        echo "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess 4242 (apt-get) gehalten." >&2 ;;
    esac
    exit 100
fi
if [ -s "$work/fail" ]; then cat "$work/fail" >&2; exit 100; fi
exit 0
STUB
chmod +x "$work/bin/"*

failures=0
check() { # description, condition
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

run() { # busy calls, failure text, then NAME=value settings of the environment
    echo "$1" >"$work/busy"
    printf '%s' "$2" >"$work/fail"
    : >"$work/calls"
    env "${@:3}" PATH="$work/bin:$PATH" TK470_APT_LOCK_RETRY=0 TK470_APT_LOCK_WAIT=600 \
        bash "$script" >"$work/out" 2>&1
    status=$?
}

run 2 ""
check "a busy package manager is waited for" '[ $status -eq 0 ]'
check "the wait is announced" 'grep -qi "waiting" "$work/out"'
check "the list update is tried until the lock is free" '[ $(grep -c "^update" "$work/calls") -eq 3 ]'
check "the packages are installed afterwards" '[ $(grep -c "^install" "$work/calls") -eq 1 ]'

run 2 "" LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LANGUAGE=de:en
check "on a German system a busy package manager is waited for" '[ $status -eq 0 ]'
check "on a German system the list update is tried until the lock is free" \
    '[ $(grep -c "^update" "$work/calls") -eq 3 ]'
check "on a German system the packages are installed afterwards" \
    '[ $(grep -c "^install" "$work/calls") -eq 1 ]'

run 0 "E: Unable to locate package cmake"
check "another failure ends the script" '[ $status -ne 0 ]'
check "another failure is not retried" '[ $(wc -l <"$work/calls") -eq 1 ]'
check "its message is shown" 'grep -q "Unable to locate package" "$work/out"'
check "no wait is announced for it" '! grep -qi "waiting" "$work/out"'

exit $failures
