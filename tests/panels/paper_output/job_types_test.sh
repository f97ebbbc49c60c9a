#!/bin/sh
# Host runs of the job types that need more than one run or a look at the
# files a run leaves: the job name history across two runs, the delayed time
# against today's date, and where typed passcodes end up.
# usage: job_types_test.sh HOST SOURCE_DIR
set -u
host=$1 src=$2
scripts=$src/tests/panels/paper_output/job_type_scripts
tmp=$(mktemp -d /tmp/ondak-jobtypes-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/config"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# run NAME SCRIPT: one run in the shared folders; its ticket file, output and
# diagnostics are kept under $tmp/NAME.*
run() {
    (cd "$src" && HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
        ONDAK_LOGIND_STATE_DIR="$tmp/logind" "$host" --script "$2" --ppd examples/ppd/ondak-c4050-mfp.ppd \
        --ticket-out "$tmp/$1.tickets.plist" >"$tmp/$1.stdout" 2>"$tmp/$1.stderr") ||
        { fail "$1: exit status $?"; cat "$tmp/$1.stderr" >&2; }
}

# The value of a job type entry in a ticket file.
entry() {
    tr -d ' \t\n' <"$1" | grep -o "<key>$2</key><[a-z]*>[^<]*</" | head -n1 | sed 's|.*>\([^<]*\)</$|\1|'
}

# ---- the job name history: 12 saved jobs over two runs ----------------------
names_script() { # FILE NAME...
    file=$1; shift
    cp "$scripts/names_head.txt" "$file"
    for name in "$@"; do
        cat >>"$file" <<LINES
choose "Job Type:" "SavedJob"
uncheck "SecureSavedJob:"
clear "Job Name:"
type "Job Name:" "$name"
click "OK"
choose "Job Type:" "Normal"
LINES
    done
    echo print >>"$file"
}
names_script "$tmp/names1.script" job01 job02 job03 job04 job05 job06
names_script "$tmp/names2.script" job07 job08 job09 job10 job11 job12
# A name already offered is not moved to the front.
names_script "$tmp/names3.script" job05
run names1 "$tmp/names1.script"
run names2 "$tmp/names2.script"
run names3 "$tmp/names3.script"
history=$tmp/config/com.ondak.print.inputhistory.plist
if [ ! -f "$history" ]; then
    fail "no input history file"
else
    got=$(tr -d ' \t\n' <"$history" | sed 's|.*<key>savedJobNames</key><array>\(.*\)|\1|; s|</array>.*||; s|<string>||g; s|</string>| |g')
    want="job12 job11 job10 job09 job08 job07 job06 job05 job04 job03 "
    [ "$got" = "$want" ] || fail "savedJobNames holds '$got', expected '$want'"
    mode=$(stat -c %a "$history")
    [ "$mode" = 600 ] || fail "the input history file has mode $mode"
fi

# ---- delayed print at a time that has passed -------------------------------
before=$(date +%F)
run delayed "$scripts/delayed_earlier.script"
after=$(date +%F)
got=$(entry "$tmp/delayed.tickets.plist" DelayedPrintTime)
ok=no
for day in "$before" "$after"; do
    # Tomorrow's midnight, local wall-clock time, in seconds since 1904.
    tomorrow=$(date -d "$day +1 day" +%F)
    want=$(( $(date -u -d "$tomorrow 00:00:00" +%s) + 2082844800 ))
    [ "$got" = "$want" ] && ok=yes
done
[ "$ok" = yes ] || fail "DelayedPrintTime is '$got', expected tomorrow's midnight"

# ---- passcodes ---------------------------------------------------------------
run generated "$scripts/secure_generated.script"
code=$(entry "$tmp/generated.tickets.plist" SecurePrintPassword)
case $code in
    [1-9][0-9][0-9][0-9]) ;;
    *) fail "the assigned passcode is '$code', not four digits from 1000" ;;
esac
run typed "$scripts/secure_typed.script"
[ "$(entry "$tmp/typed.tickets.plist" SecurePrintPassword)" = 660917 ] || fail "the typed passcode is not in the ticket"
for f in "$tmp"/*.tickets.plist; do
    mode=$(stat -c %a "$f")
    [ "$mode" = 600 ] || fail "$(basename "$f") has mode $mode"
done
# The typed passcodes (and the assigned one) appear in the ticket files only.
# print-tickets is the user asking for the tickets, so its output is a ticket too.
for secret in 58213 58214 660917 739 "$code"; do
    found=$(grep -rlF --exclude='*.tickets.plist' --exclude=typed.stdout --exclude='*.script' -- "$secret" "$tmp")
    [ -z "$found" ] || fail "passcode $secret found in: $found"
done
exit $status
