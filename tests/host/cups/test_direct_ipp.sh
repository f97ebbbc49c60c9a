#!/bin/sh
# The direct IPP path (a printer without a PPD queue), against the small IPP
# printer on loopback: the passcode travels as an operation attribute, a fax
# goes to the FaxOut service, the paper size is the one chosen for the job,
# values the printer does not list are named and left out, and a printer
# without job-hold-until-time holds a delayed job with job-hold-until.
# usage: test_direct_ipp.sh HOST PRINTER SOURCE_DIR
set -u
host=$1 test_printer=$2 src=$3
tmp=$(mktemp -d /tmp/ondak-direct-ipp-XXXXXX)
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
wait_for() { # seconds command...
    n=$(($1 * 10)); shift
    while [ "$n" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        n=$((n - 1))
    done
    return 1
}
# printer NAME options...: a test printer of its own; its URI in $uri
printer() {
    name=$1; shift
    "$test_printer" --port-file "$tmp/$name.port" --log "$tmp/$name.log" "$@" &
    pids="$pids $!"
    wait_for 10 test -s "$tmp/$name.port" || { echo "FAIL: the test printer $name did not start" >&2; exit 1; }
    uri="ipp://127.0.0.1:$(cat "$tmp/$name.port")/ipp/print"
}
# run NAME URI TICKET: the host prints doc.pdf there in a batch run
run() {
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
        "$host" --batch --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$2" --ticket-in "$3" \
        --support-folder "$tmp" --ticket-out "$tmp/$1.tickets" --print "$src/tests/host/cups/data/doc.pdf" \
        >"$tmp/$1.out" 2>"$tmp/$1.err"
}
last_job() { # LOG: the lines of its newest job
    id=$(sed -n 's/^job \([0-9]*\) end$/\1/p' "$1" | tail -n1)
    [ -n "$id" ] && grep "^job $id " "$1"
}
has() { grep -qF -- "$2" "$1" || { fail "$3: the printer got no '$2'"; sed 's/^/    /' "$1" >&2; }; }
hasnt() { grep -qE -- "$2" "$1" && { fail "$3: the printer got '$2'"; sed 's/^/    /' "$1" >&2; }; }
mkdir -p "$tmp/home" "$tmp/root"
data=$src/tests/host/cups/data

printer main
main=$uri

# 1. The passcode is an operation attribute, never one of the job's.
run secure "$main" "$data/job.plist" || fail "secure: $(cat "$tmp/secure.err")"
last_job "$tmp/main.log" >"$tmp/secure.job"
has "$tmp/secure.job" "op:job-password=4711" secure
has "$tmp/secure.job" "op:job-password-encryption=none" secure
hasnt "$tmp/secure.job" '^job [0-9]+ job-password' secure

# 2. A fax goes to the FaxOut service; without one nothing is sent.
run fax "$main" "$data/fax.plist" || fail "fax: $(cat "$tmp/fax.err")"
last_job "$tmp/main.log" >"$tmp/fax.job"
has "$tmp/fax.job" "service=/ipp/faxout" fax
has "$tmp/fax.job" "destination-uris={destination-uri=tel:+442079460018},{destination-uri=tel:0305550142}" fax
grep -q "sent to ipp://127.0.0.1:[0-9]*/ipp/faxout" "$tmp/fax.err" || fail "fax: $(cat "$tmp/fax.err")"
printer nofax --no-faxout
run nofax "$uri" "$data/fax.plist" && fail "nofax: exit 0"
grep -q "FaxOut" "$tmp/nofax.err" || fail "nofax: $(cat "$tmp/nofax.err")"
[ -s "$tmp/nofax.log" ] && fail "nofax: the print service got the fax: $(cat "$tmp/nofax.log")"

# 3. The size is the job's chosen paper: the page setup's A4, whatever the
#    job paper's stale "Size" (the example ticket), and the paper's name when
#    the PPD choices do not say.
run a4 "$main" "$src/examples/tickets/example.plist" || fail "a4: $(cat "$tmp/a4.err")"
last_job "$tmp/main.log" >"$tmp/a4.job"
has "$tmp/a4.job" "media-size-name=iso_a4_210x297mm" a4
sed 's|<string>A4</string>|<string>Legal</string>|' "$src/examples/tickets/example.plist" |
    awk '/<key>PageSize<\/key>/ { getline; next } { print }' >"$tmp/legal.plist"
run legal "$main" "$tmp/legal.plist" || fail "legal: $(cat "$tmp/legal.err")"
last_job "$tmp/main.log" >"$tmp/legal.job"
has "$tmp/legal.job" "media-size-name=na_legal_8.5x14in" legal

# 4. Values are checked, not only the attribute: a one-sided printer for
#    Letter only (no custom sizes) gets neither two-sided printing nor A4
#    paper (for the job, its cover, inserts and exception pages), nor the
#    photo quality it lacks, and says so.
printer narrow --supported sides=one-sided --supported media=na_letter_8.5x11in --unsupported media-size \
    --supported print-quality=4
run narrow "$uri" "$data/job.plist" || fail "narrow: $(cat "$tmp/narrow.err")"
grep -q "does not support .*sides" "$tmp/narrow.err" && grep -q "does not support .*media-col" "$tmp/narrow.err" &&
    grep -q "does not support .*print-quality" "$tmp/narrow.err" || fail "narrow: not named: $(cat "$tmp/narrow.err")"
last_job "$tmp/narrow.log" >"$tmp/narrow.job"
hasnt "$tmp/narrow.job" '^job [0-9]+ (sides|media-col|print-quality|cover-front|insert-sheet|overrides)=' narrow
has "$tmp/narrow.job" "output-bin=top" narrow

# 5. A delayed job: job-hold-until-time where the printer has it, else held
#    with job-hold-until until that time of day, never printed at once.
run delayed "$main" "$data/flat.plist" || fail "delayed: $(cat "$tmp/delayed.err")"
last_job "$tmp/main.log" >"$tmp/delayed.job"
when=$(sed -n 's/^job [0-9]* job-hold-until-time=[0-9-]*T\([0-9:]*\)Z$/\1/p' "$tmp/delayed.job")
[ -n "$when" ] || fail "delayed: no job-hold-until-time: $(cat "$tmp/delayed.job")"
printer nohold --unsupported job-hold-until-time
run held "$uri" "$data/flat.plist" || fail "held: $(cat "$tmp/held.err")"
last_job "$tmp/nohold.log" >"$tmp/held.job"
has "$tmp/held.job" "job-hold-until=$when" held
hasnt "$tmp/held.job" 'job-hold-until-time' held

secrets=$(cat "$tmp"/*.err "$tmp"/*.out | grep -cE '4711|ACCT42|USER7|7946|555-0142')
[ "$secrets" = 0 ] || fail "a passcode, accounting code or fax number reached the output"
[ "$failures" = 0 ] || exit 1
echo "direct IPP test: passed"
