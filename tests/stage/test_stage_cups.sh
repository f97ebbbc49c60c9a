#!/bin/sh
# The printing stage through a private cupsd on loopback: both example
# printers as queues with file: devices, jobs made by script in the dialog,
# and what each device received checked for the choice: PJL lines, the PPD's
# code at the right page, the watermark's ink as Ghostscript renders it.
# A second, unprivileged user must see none of the job's secrets.
# usage: test_stage_cups.sh HOST ONDAK_STAGE ONDAK_WATERMARK SOURCE_DIR
set -u
host=$1 stage=$2 watermark=$3 src=$4
tmp=$(mktemp -d /tmp/ondak-stage-XXXXXX)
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
command -v gs >/dev/null 2>&1 || { echo "SKIP: Ghostscript is not installed (scripts/setup installs it)" >&2; exit 77; }

. "$src/tests/support/private_cupsd.sh"
root=$tmp/root
mkdir -p "$root/var/lib/ondak/Application Support" "$tmp/home"
chmod -R 755 "$root"
private_cupsd_start "$tmp" "$stage" "$root"
rc=$?
[ "$rc" = 0 ] || exit "$rc"
pids="$cupsd_pid"
wait_for() { private_cupsd_wait "$@"; }

# A four-page A4 document: its number at the top, a small green square in
# the middle, where a watermark partly covers it.
cat >"$tmp/doc.ps" <<'PS'
%!PS-Adobe-3.0
%%Pages: 4
%%EndComments
1 1 4 { /n exch def
<< /PageSize [595 842] >> setpagedevice
0 0.6 0 setrgbcolor 267 391 60 60 rectfill
0 setgray /Helvetica findfont 24 scalefont setfont 72 760 moveto (Page ) show n 2 string cvs show
showpage } for
PS
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="$tmp/doc.pdf" "$tmp/doc.ps" ||
    { echo "FAIL: cannot make the test document" >&2; exit 1; }
doc=$tmp/doc.pdf

add_queue() { # name ppd device
    lpadmin -p "$1" -E -v "file://$3" -P "$src/examples/ppd/$2" -o auth-info-required=username,password \
        2>"$tmp/lpadmin.err" || { cat "$tmp/lpadmin.err" >&2; echo "FAIL: lpadmin $1" >&2; exit 1; }
}
add_queue mfp ondak-c4050-mfp.ppd "$tmp/dev-mfp.prn"
add_queue basic ondak-c4050-mfp-basic.ppd "$tmp/dev-basic.prn"

# Prints with the dialog acting from SCRIPT on QUEUE; what the device
# received is kept as $tmp/NAME.prn, its PostScript as $tmp/NAME.ps.
print_job() { # name queue script [tickets]
    name=$1 queue=$2 script=$3 tickets=${4:-}
    set --
    [ -n "$tickets" ] && set -- --ticket-in "$src/tests/stage/data/$tickets"
    : >"$tmp/dev-$queue.prn"
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" XDG_DATA_HOME="$tmp/home/data" ONDAK_SYSTEM_ROOT="$root" \
        "$host" --printer "$queue" --script "$src/tests/stage/data/$script" --ticket-out "$tmp/$name.tickets" \
        "$@" --print "$doc" >"$tmp/$name.out" 2>"$tmp/$name.err" ||
        { fail "$name: the host failed: $(tail -3 "$tmp/$name.err")"; return 1; }
    id=$(sed -n 's/.*job \([0-9]*\) sent to .*/\1/p' "$tmp/$name.err")
    [ -n "$id" ] || { fail "$name: no job sent: $(tail -3 "$tmp/$name.err")"; return 1; }
    wait_for 90 sh -c "lpstat -W completed -o $queue | grep -q '^$queue-$id '" ||
        { fail "$name: job $id did not complete: $(lpstat -l -o "$queue" | head -5)"; return 1; }
    cp "$tmp/dev-$queue.prn" "$tmp/$name.prn"
    python3 - "$tmp/$name.prn" "$tmp/$name.ps" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
a = d.find(b"%!PS")
b = d.rfind(b"\x1b%-12345X")
open(sys.argv[2], "wb").write(d[a:b if b > a else len(d)])
PY
}
expect_line() { # name text what
    grep -qaF -- "$2" "$tmp/$1.prn" || fail "$1: the device got no '$2' ($3)"
}
# The PostScript of page N of a job (its %%Page: comment to the next).
page_of() { # name n
    awk -v n="$2" '/^%%Page: /{p++} /^%%Trailer/{p=-1} p==n' "$tmp/$1.ps"
}
expect_on_page() { # name n text what
    page_of "$1" "$2" | grep -qaF -- "$3" || fail "$1: page $2 lacks '$3' ($4)"
}
expect_not_on_page() {
    page_of "$1" "$2" | grep -qaF -- "$3" && fail "$1: page $2 has '$3' ($4)"
}
render() { # name page -> $tmp/name-page.ppm at 72 dpi
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -dFirstPage="$2" -dLastPage="$2" \
        -sOutputFile="$tmp/$1-$2.ppm" "$tmp/$1.ps" 2>>"$tmp/gs.err"
}
ink() { python3 "$src/tests/stage/ink.py" "$@"; }
# The ink of the watermark as ondak-watermark draws it from the shared file.
reference_ink() { # watermark-name out-name
    "$watermark" --name "$1" --watermarks "$root/var/lib/ondak/Application Support/Ondak/com.ondak.printing.watermarks.plist" \
        --page letter -o "$tmp/$2.pdf" 2>>"$tmp/watermark.err" || { echo none; return; }
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile="$tmp/$2.ppm" "$tmp/$2.pdf" 2>>"$tmp/gs.err"
    ink "$tmp/$2.ppm"
}
same_place() { # what "x0 y0 x1 y1 ..." "x0 y0 x1 y1 ..." : the boxes agree within 2 points
    python3 - "$@" <<'PY' || fail "$1: the watermark lies at $2, ondak-watermark draws it at $3"
import sys
a, b = sys.argv[2].split(), sys.argv[3].split()
if "none" in (a[0], b[0]):
    sys.exit(1)
sys.exit(0 if all(abs(int(x) - int(y)) <= 2 for x, y in zip(a[:4], b[:4])) else 1)
PY
}

# ONDAK_STAGE_ONLY=privacy runs the second user's checks alone (debugging).
if [ "${ONDAK_STAGE_ONLY:-}" != privacy ]; then
for q in mfp basic; do
    # Two-sided, paper size and colour, print quality, banner sheet.
    if print_job "basics-$q" "$q" basics.script a4.plist; then
        expect_line "basics-$q" "@PJL SET PRINTQUALITY = PHOTO" "photo quality"
        expect_line "basics-$q" '@PJL SET JOBATTR = "@BANR=ON"' "banner sheet"
        expect_line "basics-$q" "<</Duplex true /Tumble false>> setpagedevice" "two-sided"
        expect_line "basics-$q" "<</PageSize [595 842] /ImagingBBox null>> setpagedevice" "A4 paper"
        expect_line "basics-$q" "<</MediaColor (Blue)>> setpagedevice" "blue paper"
        expect_line "basics-$q" "<</MediaType (Bond)>> setpagedevice" "the paper type"
        # 100 %: nothing of the scale's.
        grep -qa "ondak-stage: scale\| dup scale " "$tmp/basics-$q.prn" && fail "basics-$q: a job at 100 % is scaled"
    fi

    # The Paper pane's scale: the content at half its size, on the same
    # paper; upside down it shrinks toward the paper's bottom right.
    render "basics-$q" 2
    whole=$(ink "$tmp/basics-$q-2.ppm" green)
    for row in "scale_half half 0" "scale_reversed reversed 1"; do
        set -- $row
        if print_job "$2-$q" "$q" "$1.script" a4.plist; then
            [ "$(grep -ac '^%%Page: ' "$tmp/$2-$q.ps")" = 4 ] || fail "$2-$q: not four pages"
            page_of "$2-$q" 2 | awk '/ondak-stage: scale 50%/{s=NR} / dup scale /{d=NR} /rectfill|re f/{if(!r)r=NR}
                END{exit s && d > s && (!r || r > d) ? 0 : 1}' ||
                fail "$2-$q: page 2 has no 50 % scale before its content"
            grep -qa "PageSize \[595 842\]" "$tmp/$2-$q.prn" || fail "$2-$q: the paper is no longer A4"
            render "$2-$q" 2
            python3 - "$whole" "$(ink "$tmp/$2-$q-2.ppm" green)" "$3" <<'PY' ||
import sys
a, b, turned = [int(v) for v in sys.argv[1].split()], [int(v) for v in sys.argv[2].split()], sys.argv[3] == "1"
if turned:  # half a turn, then half the size toward the bottom right (595 x 842 points)
    a = [595 - a[2], 842 - a[3], 595 - a[0], 842 - a[1]]
    want = [595 - (595 - v) / 2 if i % 2 == 0 else 842 - (842 - v) / 2 for i, v in enumerate(a)]
else:
    want = [v / 2 for v in a]
sys.exit(0 if all(abs(x - y) <= 2 for x, y in zip(want, b)) else 1)
PY
                fail "$2-$q: the square at 100 % lies at $whole, at 50 % at $(ink "$tmp/$2-$q-2.ppm" green)"
        fi
    done

    # Secure print with accounting codes.
    if print_job "secure-$q" "$q" secure.script; then
        expect_line "secure-$q" "@PJL SET HOLD = ON" "secure print"
        expect_line "secure-$q" '@PJL SET HOLDKEY = "4817"' "the passcode"
        expect_line "secure-$q" '@PJL SET USERCODE = "u5150"' "the user code"
        expect_line "secure-$q" '@PJL SET ACCOUNTCODE = "acct7788"' "the account code"
    fi

    # Delayed print.
    if print_job "delayed-$q" "$q" delayed.script; then
        expect_line "delayed-$q" "@PJL SET HOLD = DELAYED" "delayed print"
        when=$(grep -ao '@PJL SET PRINTTIME = "[^"]*"' "$tmp/delayed-$q.prn" | sed 's/.*"\(.*\)"/\1/')
        [ "$(TZ=UTC date -d "$when" +%s 2>/dev/null)" -gt "$(date +%s)" ] 2>/dev/null ||
            fail "delayed-$q: the print time '$when' is not ahead"
        [ "$(date -d "$when" +%H:%M)" = 23:59 ] || fail "delayed-$q: '$when' is not 23:59 local time"
    fi

    # Covers, inserts, exception pages: the PPD's code at their pages.
    if print_job "special-$q" "$q" special_pages.script; then
        # A cover printed on neither side is a sheet of its own before page 1.
        expect_on_page "special-$q" 0 "ondak-stage: inserted sheet" "the blank front cover"
        expect_on_page "special-$q" 0 "<</MediaColor (Blue)>> setpagedevice" "the front cover's paper"
        expect_on_page "special-$q" 1 "%%BeginFeature: *MediaColor" "the job's paper after the cover"
        expect_not_on_page "special-$q" 1 "(Blue)" "the job's paper after the cover"
        page_of "special-$q" 2 | awk '/ondak-stage: inserted sheet/{n++} END{exit n==2?0:1}' ||
            fail "special-$q: not two inserted sheets after page 2"
        expect_on_page "special-$q" 2 "<</MediaColor (Yellow)>> setpagedevice" "inserted sheets"
        expect_on_page "special-$q" 3 "<</MediaType (CardStock)>> setpagedevice" "exception page"
        expect_on_page "special-$q" 4 "%%BeginFeature: *MediaType" "the job's paper back after the exception"
        expect_not_on_page "special-$q" 4 "(CardStock)" "the job's paper back after the exception"
    fi

    # Image shift on the tab stock page.
    if print_job "shift-$q" "$q" image_shift.script; then
        expect_on_page "shift-$q" 4 "<</MediaType (TabStock)>> setpagedevice" "tab stock"
        # The tab margin the dialog stores (13 mm), to the right.
        page_of "shift-$q" 4 | grep -qE '^36\.85[0-9]* 0\.0+ translate$' || fail "shift-$q: page 4 is not shifted by 13 mm"
        page_of "shift-$q" 3 | grep -q ' translate$' && fail "shift-$q: page 3 is shifted"
        render "shift-$q" 3
        render "shift-$q" 4
        moved=$(python3 -c 'import sys; a, b = sys.argv[1].split(), sys.argv[2].split(); print(int(b[0]) - int(a[0]), int(b[1]) - int(a[1]))' \
            "$(ink "$tmp/shift-$q-3.ppm" green)" "$(ink "$tmp/shift-$q-4.ppm" green)" 2>/dev/null)
        case "$moved" in "36 0" | "37 0" | "38 0") ;; *) fail "shift-$q: page 4's image moved by '$moved' pixels, not 37 0" ;; esac
    fi

    # Transparency separators.
    if print_job "separators-$q" "$q" separators.script; then
        for n in 1 2 3 4; do
            page_of "separators-$q" "$n" | grep -qF "ondak-stage: separator" || fail "separators-$q: no separator after page $n"
        done
        expect_on_page "separators-$q" 1 "<</MediaColor (Orange)>> setpagedevice" "orange separators"
    fi

    # Booklet imposition: four pages on the two sides of one sheet,
    # two-sided on the short edge.
    if print_job "booklet-$q" "$q" booklet.script; then
        expect_line "booklet-$q" "<</Duplex true /Tumble true>> setpagedevice" "short-edge two-sided"
        [ "$(grep -ac '^%%Page: ' "$tmp/booklet-$q.ps")" = 2 ] || fail "booklet-$q: not two sides for four pages"
        render "booklet-$q" 1
        # The sheet holds the two pages turned, one above the other: a
        # green square in each half.
        # shellcheck disable=SC2046 # the four numbers of the box
        set -- $(ink "$tmp/booklet-$q-1.ppm" green)
        [ "${2:-999}" -lt 396 ] && [ "${4:-0}" -gt 396 ] || fail "booklet-$q: side 1 does not hold two pages ($*)"
    fi

    # The watermark behind the first page only, then another text of the
    # same font in front of every page.
    if print_job "behind-$q" "$q" watermark_behind.script; then
        render "behind-$q" 1
        render "behind-$q" 2
        got=$(ink "$tmp/behind-$q-1.ppm" box)
        same_place "behind-$q" "$got" "$(reference_ink Draft ref-draft)"
        [ "$(echo "$got" | awk '{print $6}')" -lt 10 ] 2>/dev/null || fail "behind-$q: the watermark is not behind the page: $got"
        [ "$(ink "$tmp/behind-$q-2.ppm")" = none ] || fail "behind-$q: the watermark is on page 2"
    fi
    if print_job "front-$q" "$q" watermark_front.script; then
        render "front-$q" 1
        render "front-$q" 4
        ref=$(reference_ink Copy ref-copy)
        for n in 1 4; do
            got=$(ink "$tmp/front-$q-$n.ppm" box)
            same_place "front-$q page $n" "$got" "$ref"
            [ "$(echo "$got" | awk '{print $6}')" -gt 100 ] 2>/dev/null || fail "front-$q: page $n: not in front: $got"
        done
    fi
done

# The Copies & Pages pane through the queue: pages 2 to 3 are what prints.
if print_job pages mfp page_range.script; then
    [ "$(grep -ac '^%%Page: ' "$tmp/pages.ps")" = 2 ] || fail "pages: not two pages printed"
    grep -qa "(Page 2)" "$tmp/pages.ps" && grep -qa "(Page 3)" "$tmp/pages.ps" || fail "pages: pages 2 and 3 are not the ones printed"
    grep -qa "(Page [14])" "$tmp/pages.ps" && fail "pages: a page outside 2 to 3 printed"
fi

# What only the full printer has: stapling and offset, saved jobs, LAN fax.
if print_job finishing mfp finishing.script; then
    expect_line finishing "userdict /ODStaple 1 put" "stapling"
    expect_line finishing "<</OutputType (Side)>> setpagedevice" "the output bin"
    expect_line finishing "%%BeginFeature: *Jog EndOfSet" "offset stacking"
fi
if print_job saved mfp saved.script; then
    expect_line saved "@PJL SET HOLD = STOREPRINT" "save and print"
    expect_line saved '@PJL SET JOBNAME = "Quarterly"' "the saved job's name"
    expect_line saved '@PJL SET JOBFOLDER = "Finance"' "the saved job's folder"
    expect_line saved '@PJL SET HOLDKEY = "2468"' "the saved job's passcode"
fi
if print_job fax mfp fax.script; then
    expect_line fax "@PJL SET FAXOUT = ON" "LAN fax"
    expect_line fax '@PJL SET FAXNUMBER = "90301234567"' "the first number with its prefix"
    expect_line fax '@PJL SET FAXNUMBER = "9+442079460018"' "the second number with its prefix"
    expect_line fax '@PJL SET FAXNAME = "Erika Muster"' "the recipient's name"
    expect_line fax '@PJL SET FAXCARD = "4111111111111111"' "the card number"
    expect_line fax "@PJL SET FAXCOVER = ON" "the cover sheet"
    expect_line fax "@PJL SET FAXRESOLUTION = SUPERFINE" "the resolution"
fi

# A Japanese watermark prints its own glyphs.
if print_job japanese mfp watermark_japanese.script; then
    render japanese 1
    got=$(ink "$tmp/japanese-1.ppm")
    ref=$(reference_ink "社外秘" ref-japanese)
    same_place japanese "$got" "$ref"
    python3 -c 'import sys; a, b = int(sys.argv[1]), int(sys.argv[2]); sys.exit(0 if abs(a - b) <= b // 10 else 1)' \
        "$(echo "$got" | awk '{print $5}')" "$(echo "$ref" | awk '{print $5}')" 2>/dev/null ||
        fail "japanese: the ink ($got) is not the glyphs ondak-watermark draws ($ref)"
fi


# A job from lp (no dialog, no auth-info) on the same queue prints as CUPS
# made it: no prompt, no job header of the stage's.
: >"$tmp/dev-mfp.prn"
lp_id=$(lp -d mfp -o Duplex=DuplexNoTumble "$doc" </dev/null 2>"$tmp/lp.err" | sed -n 's/.*mfp-\([0-9]*\).*/\1/p')
if [ -z "$lp_id" ] || ! wait_for 60 sh -c "lpstat -W completed -o mfp | grep -q '^mfp-$lp_id '"; then
    fail "lp: the job did not complete: $(cat "$tmp/lp.err")"
else
    grep -qaF "<</Duplex true /Tumble false>> setpagedevice" "$tmp/dev-mfp.prn" || fail "lp: the PPD's code is missing"
    grep -qaE "@PJL SET (HOLD|USERCODE|FAXOUT)" "$tmp/dev-mfp.prn" && fail "lp: the stage wrote a job header of its own"
fi

# Secrets that do not fit one auth-info text: refused, never cut short.
python3 - "$tmp/many.plist" <<'PY'
import plistlib, sys
item = lambda v: {"Client": "com.ondak.printingmanager", "Locked": False, "Value": v}
people = [{"FirstName": "Recipient %d" % i, "FaxNumber": "0301234%04d" % i} for i in range(60)]
items = {"com.ondak.print.JobType": item({"JobType": 5}), "com.ondak.print.FaxRecipientList": item(people)}
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"TicketSetVersion": 1, "Tickets": {"PMPrintSettingsTicket": {"Items": items, "PPDDictionary": {}}}}, f)
PY
HOME="$tmp/home" ONDAK_SYSTEM_ROOT="$root" "$host" --batch --printer mfp --ticket-in "$tmp/many.plist" \
    --print "$doc" >"$tmp/many.out" 2>"$tmp/many.err" && fail "many: exit 0"
grep -q "more than the 1023 a queue keeps private for one job" "$tmp/many.err" || fail "many: $(tail -2 "$tmp/many.err")"

# Latin and Japanese in one line: two font programs, each its own glyphs.
if print_job mixed mfp watermark_mixed.script; then
    grep -q "com.ondak.print.watermark.SubsetFonts" "$tmp/mixed.tickets" || fail "mixed: the job names one font program only"
    [ "$(grep -ac '^%%BeginResource: font OD-' "$tmp/mixed.ps")" -ge 2 ] || fail "mixed: fewer than two font programs printed"
    render mixed 1
    got=$(ink "$tmp/mixed-1.ppm")
    ref=$(reference_ink "Draft 機密" ref-mixed)
    same_place mixed "$got" "$ref"
    python3 -c 'import sys; a, b = int(sys.argv[1]), int(sys.argv[2]); sys.exit(0 if abs(a - b) <= b // 10 else 1)' \
        "$(echo "$got" | awk '{print $5}')" "$(echo "$ref" | awk '{print $5}')" 2>/dev/null ||
        fail "mixed: the ink ($got) is not the glyphs ondak-watermark draws ($ref)"
fi
fi

. "$src/tests/stage/privacy.sh"

secrets=$(cat "$tmp"/*.err "$tmp"/*.out 2>/dev/null | grep -cE '4817|2468|u5150|acct7788|0301234567|4111111111111111')
[ "$secrets" = 0 ] || fail "a passcode, accounting code, fax or card number reached the host's output"

[ "$failures" = 0 ] || { echo "stage test: $failures failure(s); KEEP_TMP=1 keeps $tmp" >&2; exit 1; }
echo "stage test: passed"
