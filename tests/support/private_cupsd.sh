# Sourced by the shell tests that print through CUPS: a private cupsd on its
# own port of 127.0.0.1, every file under the caller's temporary folder, no
# browsing or DNS-SD, file: device URIs allowed, and the filters of the
# system's CUPS with the build's ondak-stage beside them.
#
# private_cupsd_start TMP ONDAK_STAGE [SUPPORT_FOLDER]
#   starts it under TMP/cups; sets CUPS_SERVER, cupsd_pid and cport; the
#   filters see ONDAK_SYSTEM_ROOT=SUPPORT_FOLDER when given. Returns 77 when
#   no cupsd can run here, 1 on another failure.

private_cupsd_wait() { # seconds command...
    _n=$(($1 * 10)); shift
    while [ "$_n" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        _n=$((_n - 1))
    done
    return 1
}

private_cupsd_start() {
    _tmp=$1 _stage=$2 _root=${3:-}
    command -v cupsd >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
    if ! command -v cupsd >/dev/null 2>&1 || ! command -v lpadmin >/dev/null 2>&1; then
        echo "SKIP: cupsd or lpadmin is not installed (scripts/setup installs them)" >&2
        return 77
    fi
    _c=$_tmp/cups
    mkdir -p "$_c/root" "$_c/spool" "$_c/cache" "$_c/state" "$_c/log" "$_c/tmp" "$_c/bin/filter"
    # The system's programs, and ondak-stage from the build among its filters.
    _sys=/usr/lib/cups
    for d in backend cgi-bin daemon driver monitor notifier; do
        [ -d "$_sys/$d" ] && ln -s "$_sys/$d" "$_c/bin/$d"
    done
    for f in "$_sys"/filter/*; do ln -s "$f" "$_c/bin/filter/"; done
    [ -n "$_stage" ] && cp "$_stage" "$_c/bin/filter/ondak-stage"
    chmod -R go-w "$_c/bin"
    cport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$_c/cupsd.conf" <<CONF
Listen 127.0.0.1:$cport
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
LogLevel debug2
MaxLogSize 0
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$_c/cups-files.conf" <<CONF
ServerRoot $_c/root
ServerBin $_c/bin
RequestRoot $_c/spool
CacheDir $_c/cache
StateDir $_c/state
TempDir $_c/tmp
ErrorLog $_c/log/error_log
AccessLog $_c/log/access_log
PageLog $_c/log/page_log
Printcap $_c/printcap
FileDevice Yes
LogFilePerm 0600
${_root:+SetEnv ONDAK_SYSTEM_ROOT $_root}
Sandboxing relaxed
CONF
    if [ "$(id -u)" = 0 ]; then
        printf 'User lp\nGroup lp\nSystemGroup root\n' >>"$_c/cups-files.conf"
        chown -R lp "$_c/spool" "$_c/cache" "$_c/tmp" "$_c/state" 2>/dev/null
    fi
    cp "$_c/cupsd.conf" "$_c/root/"
    cupsd -f -c "$_c/cupsd.conf" -s "$_c/cups-files.conf" >"$_c/log/stdout" 2>&1 &
    cupsd_pid=$!
    export CUPS_SERVER="127.0.0.1:$cport"
    if ! private_cupsd_wait 20 sh -c 'lpstat -r | grep -q "is running"'; then
        echo "SKIP: a private cupsd cannot start here:" >&2
        cat "$_c/log/stdout" "$_c/log/error_log" 2>/dev/null | tail -5 >&2
        return 77
    fi
    # Nothing listens beyond loopback.
    if command -v ss >/dev/null 2>&1 &&
        ss -ltnpH 2>/dev/null | grep -E "pid=$cupsd_pid," | awk '{print $4}' | grep -qvE '^(127\.0\.0\.1|\[::1\]):'; then
        echo "FAIL: the private cupsd listens beyond loopback" >&2
        return 1
    fi
    return 0
}
