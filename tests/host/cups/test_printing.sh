#!/bin/sh
# Prints for real on loopback: a private cupsd (its own port on 127.0.0.1,
# every file in a temporary folder, no browsing or DNS-SD) with a queue on the
# example PPD, and a small IPP printer that logs what each job carried. The
# host's dialog prints through the queue and straight to the printer; the
# printer's log must hold the attributes the tickets ask for.
# usage: test_printing.sh HOST PRINTER SOURCE_DIR ONDAK_STAGE [WINDOW_TEST]
# WINDOW_TEST (the GTK session test) also runs on this cupsd, under Xvfb.
set -u
host=$1 test_printer=$2 src=$3 stage=$4 window_test=${5:-}
tmp=$(mktemp -d /tmp/ondak-cups-XXXXXX)
chmod 755 "$tmp"
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

command -v cupsd >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
if ! command -v cupsd >/dev/null 2>&1 || ! command -v lpadmin >/dev/null 2>&1; then
    echo "SKIP: cupsd or lpadmin is not installed (scripts/setup installs them)" >&2
    exit 77
fi

# Bounded waits for an event (a file line, a running scheduler).
wait_for() { # seconds command...
    n=$(($1 * 10)); shift
    while [ "$n" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        n=$((n - 1))
    done
    return 1
}

# The test printer.
mkdir -p "$tmp/spool"
"$test_printer" --port-file "$tmp/printer.port" --log "$tmp/printer.log" --spool "$tmp/spool" &
pids="$pids $!"
wait_for 10 test -s "$tmp/printer.port" || { echo "FAIL: the test printer did not start" >&2; exit 1; }
pport=$(cat "$tmp/printer.port")
printer_uri="ipp://127.0.0.1:$pport/ipp/print"

# The private cupsd, with the build's ondak-stage among its filters.
. "$src/tests/support/private_cupsd.sh"
private_cupsd_start "$tmp" "$stage"
rc=$?
[ "$rc" = 0 ] || exit "$rc"
pids="$pids $cupsd_pid"

lpadmin -p office -E -v "$printer_uri" -P "$src/examples/ppd/ondak-c4050-mfp.ppd" \
    -o auth-info-required=username,password 2>"$tmp/lpadmin.err" ||
    { cat "$tmp/lpadmin.err" >&2; echo "FAIL: lpadmin" >&2; exit 1; }

lpadmin -p office2 -E -v "$printer_uri" -P "$src/examples/ppd/ondak-c4050-mfp-basic.ppd" \
    -o auth-info-required=username,password 2>"$tmp/lpadmin.err" &&
    lpadmin -p foreign -E -v "$printer_uri" -P "$src/examples/ppd/quillmark-ql2600.ppd" 2>"$tmp/lpadmin.err" ||
    { cat "$tmp/lpadmin.err" >&2; echo "FAIL: lpadmin" >&2; exit 1; }

run() { # name args... : the host with a fresh home, output kept under $tmp/name.*
    name=$1; shift
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
        "$host" --batch --ticket-out "$tmp/$name.tickets" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err"
}
run_script() { # name script args... : as run, acting from a script
    name=$1 script=$2; shift 2
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
        "$host" --script "$src/tests/host/cups/data/$script" --ticket-out "$tmp/$name.tickets" "$@" \
        >"$tmp/$name.out" 2>"$tmp/$name.err"
}
jobs_logged() { grep -c ' end$' "$tmp/printer.log" 2>/dev/null || echo 0; }
last_job() { # the attribute lines of the newest job at the printer
    id=$(sed -n 's/^job \([0-9]*\) end$/\1/p' "$tmp/printer.log" | tail -n1)
    grep "^job $id " "$tmp/printer.log"
}
expect_attr() { # job-lines-file line name
    grep -qF -- "$2" "$1" || { fail "$3: the printer got no '$2'"; sed 's/^/    /' "$1" >&2; }
}
mkdir -p "$tmp/home" "$tmp/root"
doc="$src/tests/host/cups/data/doc.pdf"

# 1. The queue: PPD, device URI and make and model come from CUPS; flat
#    attributes and PPD options go through cupsd.
before=$(jobs_logged)
if run queue --printer office --ticket-in "$src/tests/host/cups/data/flat.plist" --print "$doc"; then
    wait_for 60 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "queue: no job reached the printer"
    # A queue with the maker's PPD applies the choices in the PostScript
    # its filters write: the PPD's own code for each choice.
    id=$(sed -n 's/^job \([0-9]*\) end$/\1/p' "$tmp/printer.log" | tail -n1)
    for want in "userdict /ODPunch 3 put" "<</OutputType (Stacker)>> setpagedevice"; do
        grep -qaF -- "$want" "$tmp/spool/job-$id.data" 2>/dev/null || fail "queue: the printed PostScript lacks '$want'"
    done
    grep -q "sent to ipp://localhost" "$tmp/queue.err" || fail "queue: not sent through the queue: $(cat "$tmp/queue.err")"
    grep -q 'com.apple.print.PrinterInfo.PMMakeAndModelName' "$tmp/queue.tickets" ||
        fail "queue: the printer's make and model did not come from CUPS"
else
    fail "queue: the host failed: $(cat "$tmp/queue.err")"
fi

# 2. A printer without a queue: the job goes straight to its IPP address,
#    the choices as IPP attributes.
before=$(jobs_logged)
if run direct --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$printer_uri" --ticket-in "$src/tests/host/cups/data/job.plist" --print "$doc"; then
    wait_for 30 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "direct: no job reached the printer"
    last_job >"$tmp/direct.job"
    for want in "sides=two-sided-long-edge" "print-quality=high" "output-bin=top" \
                "finishings=staple-top-left,punch-triple-left" "job-password-encryption=none" \
                "media-col={media-size={x-dimension=21000 y-dimension=29700} media-size-name=iso_a4_210x297mm media-type=stationery-recycled media-color=white}" \
                "cover-front={cover-type=print-front media-col=" "insert-sheet={insert-after-page-number=3 insert-count=2" \
                "overrides={pages=5-7" "media-source=tray-2" "job-account-id=ACCT42" "job-accounting-user-id=USER7"; do
        expect_attr "$tmp/direct.job" "$want" direct
    done
    grep -q "job-password=" "$tmp/direct.job" || fail "direct: no job-password"
    grep -q "sent to $printer_uri" "$tmp/direct.err" || fail "direct: not sent to the printer: $(cat "$tmp/direct.err")"
else
    fail "direct: the host failed: $(cat "$tmp/direct.err")"
fi

# 3. Fax recipients as tel: URIs, never on standard error.
before=$(jobs_logged)
if run fax --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$printer_uri" \
        --ticket-in "$src/tests/host/cups/data/fax.plist" --print "$doc"; then
    wait_for 30 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "fax: no job reached the printer"
    last_job >"$tmp/fax.job"
    expect_attr "$tmp/fax.job" "destination-uris={destination-uri=tel:+442079460018},{destination-uri=tel:0305550142}" fax
else
    fail "fax: the host failed: $(cat "$tmp/fax.err")"
fi

# 3b. The dialog's own panes, chosen in a script: copies, pages, n-up and
#     orientation reach the printer as its IPP attributes, the paper in
#     media-col.
before=$(jobs_logged)
if run_script panes panes.script --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$printer_uri" \
        --print "$src/tests/host/data/six_pages.pdf"; then
    wait_for 30 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "panes: no job reached the printer"
    last_job >"$tmp/panes.job"
    for want in "copies=3" "multiple-document-handling=separate-documents-collated-copies" "page-ranges=2-5" \
                "number-up=2" "orientation-requested=landscape" "media-size-name=iso_a4_210x297mm"; do
        expect_attr "$tmp/panes.job" "$want" panes
    done
else
    fail "panes: the host failed: $(cat "$tmp/panes.err")"
fi

# 3c. The same through the queue: cupsd takes them all (it applies pages,
#     n-up and orientation itself), none is named as unsupported.
before=$(jobs_logged)
if run_script panes_queue panes.script --printer office --print "$src/tests/host/data/six_pages.pdf"; then
    wait_for 60 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "panes_queue: no job reached the printer"
    grep -q "does not support" "$tmp/panes_queue.err" && fail "panes_queue: $(cat "$tmp/panes_queue.err")"
    grep -q "sent to ipp://localhost" "$tmp/panes_queue.err" ||
        fail "panes_queue: not sent through the queue: $(cat "$tmp/panes_queue.err")"
else
    fail "panes_queue: the host failed: $(cat "$tmp/panes_queue.err")"
fi

# 4. --print-options shows the job without sending it; secrets masked.
before=$(jobs_logged)
run options --printer office --ticket-in "$src/tests/host/cups/data/job.plist" --print-options --print "$doc" ||
    fail "options: the host failed: $(cat "$tmp/options.err")"
grep -q "^lp -d office .*-o Duplex=DuplexNoTumble .*-o ondak-stage-job-type=6" "$tmp/options.out" ||
    fail "options: no lp line: $(cat "$tmp/options.out")"
grep -q "^auth-info = (hidden" "$tmp/options.out" || fail "options: the passcode is not named as hidden"
grep -q "4711" "$tmp/options.out" && fail "options: the passcode is shown"
[ "$(jobs_logged)" = "$before" ] || fail "options: a job was sent"

# 5. What the printer does not support is named and left out.
"$test_printer" --port-file "$tmp/printer2.port" --log "$tmp/printer2.log" --unsupported insert-sheet --unsupported job-account-id &
pids="$pids $!"
wait_for 10 test -s "$tmp/printer2.port" || fail "the second test printer did not start"
uri2="ipp://127.0.0.1:$(cat "$tmp/printer2.port")/ipp/print"
if run partial --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$uri2" \
        --ticket-in "$src/tests/host/cups/data/job.plist" --print "$doc"; then
    grep -q "does not support .*job-account-id" "$tmp/partial.err" && grep -q "does not support .*insert-sheet" "$tmp/partial.err" ||
        fail "partial: unsupported attributes not named: $(cat "$tmp/partial.err")"
    grep -q "insert-sheet\|job-account-id" "$tmp/printer2.log" && fail "partial: an unsupported attribute was sent"
else
    fail "partial: the host failed: $(cat "$tmp/partial.err")"
fi

# 6. An attribute the printer advertises but refuses fails the whole job.
"$test_printer" --port-file "$tmp/printer3.port" --log "$tmp/printer3.log" --refuse cover-front &
pids="$pids $!"
wait_for 10 test -s "$tmp/printer3.port" || fail "the third test printer did not start"
uri3="ipp://127.0.0.1:$(cat "$tmp/printer3.port")/ipp/print"
run refused --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$uri3" \
    --ticket-in "$src/tests/host/cups/data/job.plist" --print "$doc" && fail "refused: exit 0"
grep -q "the job was refused by .*cover-front is not supported; nothing was printed" "$tmp/refused.err" ||
    fail "refused: $(cat "$tmp/refused.err")"
[ -s "$tmp/printer3.log" ] && fail "refused: the printer kept a job"

# 6b. In a script (as in the window) the missing support is named in a
#     caution alert first: Cancel goes back to the dialog, Print Anyway sends.
run_script notice_cancel notice_cancel.script --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$uri2" \
    --ticket-in "$src/tests/host/cups/data/job.plist" --print "$doc" || fail "notice_cancel: $(cat "$tmp/notice_cancel.err")"
grep -q "not printed" "$tmp/notice_cancel.err" || fail "notice_cancel: $(cat "$tmp/notice_cancel.err")"
jobs2=$(grep -c ' end$' "$tmp/printer2.log" 2>/dev/null || echo 0)
run_script notice_print notice_print.script --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$uri2" \
    --ticket-in "$src/tests/host/cups/data/job.plist" --print "$doc" || fail "notice_print: $(cat "$tmp/notice_print.err")"
wait_for 30 sh -c "[ \$(grep -c ' end\$' '$tmp/printer2.log' 2>/dev/null || echo 0) -gt $jobs2 ]" ||
    fail "notice_print: no job reached the printer"
[ "$(grep -c ' end$' "$tmp/printer2.log")" = $((jobs2 + 1)) ] || fail "notice_print: not exactly one job"
grep -q "sides=two-sided-long-edge" "$tmp/printer2.log" || fail "notice_print: the job lacks its choices"

# 6b'. A scale has no IPP attribute: a printer without a queue cannot apply
#      it, and the dialog and a batch run say so rather than drop it.
jobs1=$(jobs_logged)
if run_script scale_notice scale_notice.script --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$printer_uri" \
        --print "$doc"; then
    wait_for 30 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $jobs1 ]" ||
        fail "scale_notice: no job reached the printer"
else
    fail "scale_notice: $(cat "$tmp/scale_notice.err")"
fi
python3 - "$tmp/scaled.plist" <<'PY'
import plistlib, sys
item = lambda v: {"Client": "com.apple.printingmanager", "Locked": False, "Value": v}
format_items = {"com.apple.print.PageFormat.PMScaling": item(0.75)}
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"TicketSetVersion": 1, "Tickets": {
        "PMPrintSettingsTicket": {"Items": {}, "PPDDictionary": {}},
        "PMPageFormatTicket": {"Items": format_items}}}, f)
PY
if run scaled --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "$printer_uri" --ticket-in "$tmp/scaled.plist" \
        --print "$doc"; then
    grep -q "the printer does not support scale 75 %; sent without" "$tmp/scaled.err" ||
        fail "scaled: the scale is not named: $(cat "$tmp/scaled.err")"
else
    fail "scaled: the host failed: $(cat "$tmp/scaled.err")"
fi

# 6c. The printer popup: switching to another queue sets the panes up for
#     its PPD and prints through it; the foreign printer is refused.
before=$(jobs_logged)
if run_script switch switch_printer.script --printer office --ticket-in "$src/tests/host/cups/data/flat.plist" --print "$doc"; then
    grep -q "sent to ipp://localhost:[0-9]*/printers/office2" "$tmp/switch.err" ||
        fail "switch: not sent through office2: $(cat "$tmp/switch.err")"
    grep -q "no fax, no hard disk" "$tmp/switch.tickets" || fail "switch: the make and model is not office2's"
    grep -q "printer foreign: .*cannot be used" "$tmp/switch.err" || fail "switch: the refusal is not named: $(cat "$tmp/switch.err")"
    wait_for 60 sh -c "[ \$(grep -c ' end\$' '$tmp/printer.log' 2>/dev/null || echo 0) -gt $before ]" ||
        fail "switch: no job reached the printer"
else
    fail "switch: the host failed: $(cat "$tmp/switch.err")"
fi

# 6d. The same in the GTK window: the new printer's panes are shown.
if [ -n "$window_test" ] && command -v Xvfb >/dev/null 2>&1; then
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" \
        ONDAK_TEST_CUPS=1 ONDAK_TEST_UNSUPPORTED_URI="$uri2" ONDAK_TEST_TICKETS="$src/tests/host/cups/data/job.plist" \
        "$src/scripts/with-xvfb" "$window_test" \
        --gtest_filter='*ChoosingAnotherPrinter*:*DoesNotSupport*' >"$tmp/window.out" 2>&1 ||
        fail "window: $(grep -vE 'printingOptimizationValue|^$' "$tmp/window.out" | tail -20)"
    grep -q "^\[  PASSED  \] 2 tests" "$tmp/window.out" || fail "window: the tests did not run: $(tail -5 "$tmp/window.out")"
else
    echo "note: the window test of the printer popup needs Xvfb and the GTK build; not run" >&2
fi

# 7. Errors: a clear message, a non-zero exit, nothing left at the printer.
before=$(jobs_logged)
run unknown --printer nosuchqueue --print "$doc" && fail "unknown printer: exit 0"
grep -q "no CUPS printer named nosuchqueue" "$tmp/unknown.err" || fail "unknown printer: $(cat "$tmp/unknown.err")"
run missing --printer office --print "$tmp/none.pdf" && fail "missing document: exit 0"
grep -q "none.pdf" "$tmp/missing.err" || fail "missing document: $(cat "$tmp/missing.err")"
run stopped --ppd "$src/examples/ppd/ondak-c4050-mfp.ppd" --device-uri "ipp://127.0.0.1:1/ipp/print" --print "$doc" &&
    fail "unreachable printer: exit 0"
grep -q "cannot reach the printer" "$tmp/stopped.err" || fail "unreachable printer: $(cat "$tmp/stopped.err")"
[ "$(jobs_logged)" = "$before" ] || fail "a failed run left a job at the printer"
secrets=$(cat "$tmp"/*.err "$tmp"/*.out | grep -cE '4711|ACCT42|USER7|7946|555-0142')
[ "$secrets" = 0 ] || fail "a passcode, accounting code or fax number reached the output"

kill "$cupsd_pid" 2>/dev/null
wait "$cupsd_pid" 2>/dev/null
run nocups --printer office --print "$doc" && fail "stopped cupsd: exit 0"
[ -s "$tmp/nocups.err" ] || fail "stopped cupsd: no message"

[ "$failures" = 0 ] || exit 1
echo "printing test: passed"
