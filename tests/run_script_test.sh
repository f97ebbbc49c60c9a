#!/bin/sh
# Runs one host script as a user would: ondak-print-dialog --script FILE with
# the options of the script's "# args:" lines (paths relative to the source
# tree; @BUNDLES@ and @FIXTURES@ stand for the built bundle folders), in a
# fresh temporary folder where nobody is logged in at the console unless a
# "# env: NAME=VALUE" line says otherwise. "# expect-exit: N" (default 0) and
# "# expect-stderr: TEXT" lines state what the run must end with
# ("# expect-stderr-line: TEXT": a whole line of standard error is TEXT;
# "# expect-no-stderr: TEXT": no line of it holds TEXT;
# "# expect-stderr-once: TEXT": exactly one line of it is TEXT);
# "# expect-no-tickets" that no ticket file was written; "# expect-stdout-line:
# TEXT" that a whole line of standard output is TEXT ("# expect-stdout: TEXT":
# that a line holds it).
# usage: run_script_test.sh HOST SOURCE_DIR BUNDLES FIXTURES SCRIPT
set -u
host=$1 src=$2 bundles=$3 fixtures=$4 script=$5
tmp=$(mktemp -d /tmp/ondak-script-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# A support folder of the run's own, for scripts that name it
# (--support-folder @TMP@/support).
mkdir -p "$tmp/support"

args=$(sed -n 's/^# args: //p' "$script" | sed "s|@BUNDLES@|$bundles|g; s|@FIXTURES@|$fixtures|g; s|@TMP@|$tmp|g" | tr '\n' ' ')
envs=$(sed -n 's/^# env: //p' "$script" | sed "s|@TMP@|$tmp|g" | tr '\n' ' ')
want=$(sed -n 's/^# expect-exit: //p' "$script" | head -n1)
want=${want:-0}

cd "$src" || exit 1
# shellcheck disable=SC2086
HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
    ONDAK_LOGIND_STATE_DIR="$tmp/logind" env $envs "$host" --script "$script" --ticket-out "$tmp/tickets.plist" $args >"$tmp/stdout" 2>"$tmp/stderr"
got=$?
status=0
if [ "$got" != "$want" ]; then
    echo "exit status $got, expected $want" >&2
    status=1
fi
sed -n 's/^# expect-stderr: //p' "$script" | while IFS= read -r text; do
    if ! grep -qF -- "$text" "$tmp/stderr"; then
        echo "standard error lacks: $text" >&2
        exit 1
    fi
done || status=1
sed -n 's/^# expect-stderr-line: //p' "$script" | while IFS= read -r text; do
    if ! grep -qxF -- "$text" "$tmp/stderr"; then
        echo "standard error lacks the line: $text" >&2
        exit 1
    fi
done || status=1
sed -n 's/^# expect-no-stderr: //p' "$script" | while IFS= read -r text; do
    if grep -qF -- "$text" "$tmp/stderr"; then
        echo "standard error holds: $text" >&2
        exit 1
    fi
done || status=1
sed -n 's/^# expect-stderr-once: //p' "$script" | while IFS= read -r text; do
    if [ "$(grep -cxF -- "$text" "$tmp/stderr")" != 1 ]; then
        echo "standard error does not hold exactly once the line: $text" >&2
        exit 1
    fi
done || status=1
sed -n 's/^# expect-stdout-line: //p' "$script" | while IFS= read -r text; do
    if ! grep -qxF -- "$text" "$tmp/stdout"; then
        echo "standard output lacks the line: $text" >&2
        exit 1
    fi
done || status=1
sed -n 's/^# expect-stdout: //p' "$script" | while IFS= read -r text; do
    if ! grep -qF -- "$text" "$tmp/stdout"; then
        echo "standard output lacks: $text" >&2
        exit 1
    fi
done || status=1
if grep -q '^# expect-no-tickets' "$script" && [ -e "$tmp/tickets.plist" ]; then
    echo "tickets were written" >&2
    status=1
fi
if [ "$status" != 0 ]; then
    echo "--- stderr ---" >&2
    cat "$tmp/stderr" >&2
fi
exit $status
