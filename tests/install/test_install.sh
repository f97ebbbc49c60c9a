#!/bin/sh
# Installs the build into a temporary root and uses it as an installed
# driver: the host from its installed path, loading the installed bundles,
# against an installed PPD; then builds the Debian package and inspects it.
# usage: test_install.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1 src=$2 version=$3
tmp=$(mktemp -d /tmp/ondak-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ "$prefix" != /usr ]; then
    echo "SKIP: the build is configured for prefix $prefix; the driver installs below /usr" >&2
    exit 77
fi
if ! DESTDIR=$root cmake --install "$build" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

for f in usr/bin/ondak-print-dialog usr/bin/ondak-type42 \
         usr/lib/ondak/Printers/OndakFeatures.plugin/Contents/Info.plist \
         usr/lib/ondak/Printers/OndakFeatures.plugin/Contents/Linux/OndakFeatures.so \
         usr/lib/ondak/Printers/OndakFeatures.plugin/Contents/Resources/English.lproj/Localizable.strings \
         usr/lib/ondak/Printers/OndakAccounting.plugin/Contents/Linux/OndakAccounting.so \
         usr/share/ppd/ondak/ondak-c4050-mfp.ppd usr/lib/cups/filter/ondak-stage \
         usr/share/man/man1/ondak-print-dialog.1.gz usr/share/man/man1/ondak-type42.1.gz; do
    [ -e "$root/$f" ] || fail "not installed: /$f"
done
[ -e "$root/usr/share/ppd/ondak/quillmark-ql2600.ppd" ] && fail "another maker's PPD installed"

folder="$root/var/lib/ondak/Application Support/Ondak"
mode=$(stat -c %a "$folder" 2>/dev/null)
[ "$mode" = 2775 ] || fail "support folder mode is '$mode', expected 2775"

# No build folder on any search path: neither in the installed binaries'
# run paths nor in the host's choice of bundles.
for elf in "$root/usr/bin/ondak-print-dialog" "$root/usr/bin/ondak-type42" "$root/usr/lib/cups/filter/ondak-stage" \
           "$root"/usr/lib/ondak/Printers/*.plugin/Contents/Linux/*.so; do
    if readelf -d "$elf" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
        fail "$elf has the build folder on its run path"
    fi
done

# The installed filter starts from its own libraries, as cupsd runs it.
env -i PATH=/usr/bin:/bin "$root/usr/lib/cups/filter/ondak-stage" 2>&1 | grep -q "^Usage: ondak-stage" ||
    fail "the installed ondak-stage does not run: $(env -i "$root/usr/lib/cups/filter/ondak-stage" 2>&1 | head -3)"

# No installed file names the build or source folder anywhere (run paths,
# debug information, compiled-in paths), and the build tree's marker stays
# in the build tree.
srcdir=$(cd "$src" && pwd -P)
blddir=$(cd "$build" && pwd -P)
find "$root" -type f >"$tmp/installed"
while IFS= read -r f; do
    for dir in "$blddir" "$srcdir"; do
        if grep -qaF "$dir" "$f"; then
            fail "${f#"$root"} names $dir"
        fi
    done
done <"$tmp/installed"
grep -q '/ondak-build-tree$' "$tmp/installed" && fail "the build tree's marker is installed"
[ -e "$root/usr/lib/ondak/lib/libondak-gtk-presenter.so" ] || [ ! -e "$build/bin/libondak-gtk-presenter.so" ] ||
    fail "the window presenter is not installed in the private library folder"

host=$root/usr/bin/ondak-print-dialog
run_host() {
    env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
        XDG_DATA_HOME="$tmp/home/.local/share" ONDAK_SYSTEM_ROOT="$root" "$host" "$@"
}
mkdir -p "$tmp/home"
run_host --help | grep -qF "$root/usr/lib/ondak/Printers" || fail "installed host does not default to the installed bundles"
if ! run_host --batch --ppd "$root/usr/share/ppd/ondak/ondak-c4050-mfp.ppd" --device-uri lpd://127.0.0.1/print \
        --ticket-in "$root/usr/share/doc/ondak-print-dialog/examples/example.plist" \
        --ticket-out "$tmp/tickets.plist" --cups-options >"$tmp/out" 2>"$tmp/err"; then
    cat "$tmp/err" >&2
    fail "installed host failed on the installed PPD"
fi
grep -q "com.ondak.print.ControllerInformation" "$tmp/tickets.plist" 2>/dev/null ||
    fail "the installed pane wrote no controller items"
# The bundles really come from the installed folder: without them the run fails.
mv "$root/usr/lib/ondak/Printers/OndakFeatures.plugin" "$tmp/moved.plugin"
if run_host --batch --ppd "$root/usr/share/ppd/ondak/ondak-c4050-mfp.ppd" --device-uri lpd://127.0.0.1/print \
        --ticket-out "$tmp/t2.plist" >/dev/null 2>&1; then
    fail "the host ran without the installed OndakFeatures bundle"
fi
mv "$tmp/moved.plugin" "$root/usr/lib/ondak/Printers/OndakFeatures.plugin"

# --version and --help agree with the manual pages.
for cmd in ondak-print-dialog ondak-type42 ondak-watermark ondak-fax-cover; do
    [ -x "$root/usr/bin/$cmd" ] || continue
    got=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/$cmd" --version)
    [ "$got" = "$cmd $version" ] || fail "$cmd --version says '$got'"
    page="$root/usr/share/man/man1/$cmd.1.gz"
    [ -e "$page" ] || { fail "no manual page for $cmd"; continue; }
    man_text=$(gzip -dc "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
    echo "$man_text" | grep -q "^\.TH .*\"$cmd $version\"" || fail "$cmd's manual page names another version"
    for opt in $(env -i PATH=/usr/bin:/bin "$root/usr/bin/$cmd" --help 2>&1 | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
        echo "$man_text" | grep -qF -- "$opt" || fail "$cmd --help names $opt, its manual page does not"
    done
done

# The Debian package.
if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack"
else
    deb=$(ls "$tmp"/package/*.deb 2>/dev/null | head -n1)
    if [ -z "$deb" ]; then
        fail "no package built"
    else
        dpkg-deb -c "$deb" >"$tmp/contents"
        for f in ./usr/bin/ondak-print-dialog ./usr/bin/ondak-type42 \
                 ./usr/lib/ondak/Printers/OndakFeatures.plugin/Contents/Linux/OndakFeatures.so \
                 ./usr/lib/ondak/Printers/OndakAccounting.plugin/Contents/Info.plist \
                 ./usr/share/ppd/ondak/ondak-c4050-mfp.ppd ./usr/share/man/man1/ondak-type42.1.gz \
                 ./usr/lib/cups/filter/ondak-stage; do
            grep -qF " $f" "$tmp/contents" || fail "package lacks $f"
        done
        grep -qF "./var/lib/ondak" "$tmp/contents" && fail "package ships the support folder (postinst makes it)"
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
        depends=$(dpkg-deb -f "$deb" Depends)
        for lib in libcups2 libc6 libstdc++6 libebook-contacts libpoppler-glib libharfbuzz-subset libgdk-pixbuf; do
            echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
        done
        dpkg-deb -e "$deb" "$tmp/control"
        for script in postinst postrm; do
            [ -x "$tmp/control/$script" ] || { fail "no executable $script"; continue; }
            if command -v shellcheck >/dev/null 2>&1; then
                shellcheck -s sh "$tmp/control/$script" >&2 || fail "$script does not pass shellcheck"
            fi
        done
    fi
fi

[ "$failures" = 0 ] || exit 1
echo "install test: passed"
