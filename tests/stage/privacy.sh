# Sourced by test_stage_cups.sh: a secure print job with accounting codes,
# held inside its filter (the device is a FIFO read only once the checks
# are done), looked at by an unprivileged second user (uid 65534): the
# secrets are not in any process's command line, not in `lpstat -l`, not in
# the job's attributes, and the filter's environment, which holds them, is
# not readable; cupsd's spool keeps them only in its root-only auth file.

if ! command -v setpriv >/dev/null 2>&1 || [ "$(id -u)" != 0 ]; then
    echo "note: the second-user checks need root and setpriv; not run" >&2
    return 0 2>/dev/null || exit 0
fi
other() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }

mkfifo -m 666 "$tmp/held.fifo"
# The reader opens the FIFO at once (cupsd's open must not wait) and reads
# nothing until the checks are done.
python3 - "$tmp/held.fifo" "$tmp/held.go" "$tmp/held.prn" <<'PY' &
import os, sys, select
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
open(sys.argv[1] + ".open", "w").close()
while not os.path.exists(sys.argv[2]):
    select.select([], [], [], 0.1)
os.set_blocking(fd, True)
with open(sys.argv[3], "wb") as out:
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            continue
        if not chunk:
            break
        out.write(chunk)
PY
pids="$pids $!"
wait_for 30 test -e "$tmp/held.fifo.open" || fail "held: the FIFO's reader did not start"
add_queue held ondak-c4050-mfp.ppd "$tmp/held.fifo"
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" ONDAK_SYSTEM_ROOT="$root" \
    "$host" --printer held --script "$src/tests/stage/data/secure.script" --ticket-out "$tmp/held.tickets" \
    --print "$doc" >"$tmp/held.out" 2>"$tmp/held.err" || fail "held: the host failed: $(tail -3 "$tmp/held.err")"
held_id=$(sed -n 's/.*job \([0-9]*\) sent to .*/\1/p' "$tmp/held.err")
# The filter is running once its output fills the FIFO.
stage_pid=""
# (cupsd names a filter's process after the queue: argv[0] is "held".)
find_stage() {
    for p in $(pgrep -x ondak-stage); do
        tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q "^held $held_id " && { stage_pid=$p; return 0; }
    done
    return 1
}
if [ -z "$held_id" ] || ! wait_for 60 find_stage; then
    fail "held: the filter of job ${held_id:-?} never ran: $(lpstat -l -o held | head -5)"
else
    grep -qa "passcode=4817" "/proc/$stage_pid/environ" || fail "held: the passcode did not reach the filter privately"
    other sh -c 'for f in /proc/[0-9]*/cmdline; do tr "\0" " " <"$f"; echo; done' >"$tmp/other.cmdlines" 2>/dev/null
    grep -q "^held $held_id .*ondak-stage-job-type=6" "$tmp/other.cmdlines" || fail "held: the second user cannot see the filter at all"
    other ps -eo args >"$tmp/other.ps" 2>&1
    other cat "/proc/$stage_pid/environ" >/dev/null 2>&1 && fail "held: the second user can read the filter's environment"
    other lpstat -l -o >"$tmp/other.lpstat" 2>&1
    grep -q "held-$held_id" "$tmp/other.lpstat" || fail "held: the second user does not see the job in lpstat"
    cat >"$tmp/attrs.test" <<TEST
{
    OPERATION Get-Job-Attributes
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri \$uri
    ATTR integer job-id $held_id
    ATTR name requesting-user-name nobody
    ATTR keyword requested-attributes all
    STATUS successful-ok
}
TEST
    chmod 644 "$tmp/attrs.test"
    other ipptool -tv "ipp://127.0.0.1:$cport/printers/held" "$tmp/attrs.test" >"$tmp/other.attrs" 2>&1
    grep -q "ondak-stage-job-type" "$tmp/other.attrs" || fail "held: the second user got no job attributes: $(tail -3 "$tmp/other.attrs")"
    for f in other.cmdlines other.ps other.lpstat other.attrs; do
        grep -qE '4817|u5150|acct7788' "$tmp/$f" && fail "held: a secret is in what the second user sees ($f)"
    done
    other cat "$tmp/cups/log/error_log" >/dev/null 2>&1 && fail "held: the second user can read cupsd's debug log"
    auth=$(printf '%s/cups/spool/a%05d' "$tmp" "$held_id")
    [ "$(stat -c '%a %u' "$auth" 2>/dev/null)" = "400 0" ] || fail "held: cupsd's auth file is not root's alone"
fi
touch "$tmp/held.go"
[ -n "$held_id" ] && wait_for 60 sh -c "lpstat -W completed -o held | grep -q '^held-$held_id '" ||
    fail "held: the job did not complete"
grep -qaF '@PJL SET HOLDKEY = "4817"' "$tmp/held.prn" 2>/dev/null || fail "held: the printer did not get the passcode"
# The job's control file, written once it is done, holds no secret either.
ls "$tmp"/cups/spool/c* >/dev/null 2>&1 || fail "held: cupsd kept no job file"
for f in "$tmp"/cups/spool/c*; do
    [ -e "$f" ] && grep -qaE '4817|u5150|acct7788' "$f" && fail "held: a secret is in cupsd's job file $f"
done
