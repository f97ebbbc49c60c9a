#!/bin/sh
# The example printers with the duplex unit set as not installed, as a queue
# holds them after `lpadmin -o Option3=False`: the dialog offers one-sided
# printing only, and no job asks for two-sided printing, whether the user,
# a stored ticket or booklet layout wanted it; and two choices the PPD
# forbids together never both reach the job.
# usage: installables_off_test.sh HOST SOURCE_DIR
set -u
host=$1 src=$2
tmp=$(mktemp -d /tmp/ondak-installables-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cat >"$tmp/popup.script" <<'LINES'
panel "Paper/Output"
expect-item "Two Sided Printing:" "None"
expect-disabled "Two Sided Printing:"
print
check-printed
check-ppd Duplex None
LINES
cat >"$tmp/stored.script" <<'LINES'
panel "Paper/Output"
expect-item "Two Sided Printing:" "None"
expect-disabled "Two Sided Printing:"
print
check-ppd Duplex None
check-ticket com.ondak.print.FinishingDuplex 1
check-ticket com.apple.print.PrintSettings.PMDuplexing 1
LINES
cat >"$tmp/booklet.script" <<'LINES'
panel "Booklet/Watermark"
choose "Booklet Layout:" "Enabled"
print
check-ticket com.ondak.print.BookletLayout true
check-ppd Duplex None
check-ticket com.ondak.print.FinishingDuplex 1
LINES

for ppd in ondak-c4050-mfp.ppd ondak-c4050-mfp-finisher.ppd; do
    sed 's/^\*DefaultOption3: True$/*DefaultOption3: False/' "$src/examples/ppd/$ppd" >"$tmp/$ppd"
    grep -q '^\*DefaultOption3: False$' "$tmp/$ppd" || fail "$ppd: no duplex unit option to turn off"
    for case in popup stored booklet; do
        name=$ppd.$case
        ticket=
        [ "$case" = stored ] && ticket="--ticket-in $src/tests/panels/paper_output/data/stored.plist"
        # shellcheck disable=SC2086
        (cd "$src" && HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
            "$host" --script "$tmp/$case.script" --ppd "$tmp/$ppd" --support-folder "$tmp" $ticket \
            --ticket-out "$tmp/$name.plist" --cups-options >"$tmp/$name.out" 2>"$tmp/$name.err") ||
            { fail "$name: exit status $?"; cat "$tmp/$name.err" >&2; continue; }
        grep -q '^Duplex=Duplex' "$tmp/$name.out" && fail "$name: the CUPS options ask for two-sided printing"
        grep -q '^Duplex=None$' "$tmp/$name.out" || fail "$name: the CUPS options do not say Duplex=None"
    done
    grep -q 'Duplex DuplexTumble needs Option3' "$tmp/$ppd.stored.err" ||
        fail "$ppd: the stored two-sided choice was dropped without a word"
done
# Two choices the PPD forbids together (on the unchanged example printer):
# the transparency stays, two-sided printing gives way.
cat >"$tmp/transparency.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>TicketSetVersion</key><integer>1</integer><key>Tickets</key><dict>
<key>PMPrintSettingsTicket</key><dict><key>Items</key><dict>
<key>com.ondak.print.FinishingDuplex</key><dict><key>Client</key><string>com.ondak.print</string>
<key>Locked</key><false/><key>Value</key><integer>3</integer></dict>
</dict><key>PPDDictionary</key><dict><key>Duplex</key><string>DuplexTumble</string>
<key>MediaType</key><string>Transparency</string></dict></dict></dict></dict></plist>
PLIST
(cd "$src" && HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" ONDAK_SYSTEM_ROOT="$tmp/root" \
    "$host" --batch --ppd examples/ppd/ondak-c4050-mfp.ppd --support-folder "$tmp" --ticket-in "$tmp/transparency.plist" \
    --ticket-out "$tmp/transparency.tickets" --cups-options >"$tmp/transparency.out" 2>"$tmp/transparency.err") ||
    fail "transparency: exit status $?"
grep -q '^MediaType=Transparency$' "$tmp/transparency.out" || fail "transparency: the paper was changed"
grep -q '^Duplex=None$' "$tmp/transparency.out" || fail "transparency: $(cat "$tmp/transparency.out")"
grep -q 'Duplex DuplexTumble cannot be printed with MediaType Transparency' "$tmp/transparency.err" ||
    fail "transparency: no word on standard error: $(cat "$tmp/transparency.err")"
exit $status
