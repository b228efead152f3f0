#!/usr/bin/env bash
# The release files: the package target writes them into BUILD_DIR/dist/ with SHA256SUMS, and
# each one is checked with the tools its world trusts. The Debian package passes lintian
# (no error, no warning), its desktop entry desktop-file-validate, its AppStream file
# appstreamcli, its manual pages man and groff without a warning; unpacked, its
# kveldar-headless gives the same WAD as the build's own. The DOS zip holds 8.3 names and
# CR LF text, and its KVELDAR.COM runs under DOSBox to the same WAD. Each file the documents
# say a release file holds is there (docs_test.py). The source archive configures as README
# says. A platform the build did not make must be skipped with its line.
#
#   release_test.sh SOURCE_DIR BUILD_DIR VERSION KVELDAR-HEADLESS FREEDOOM_WAD SCRATCH_DIR
set -euo pipefail
source_dir=$1 build=$2 version=$3 headless=$4 wad=$5 dir=$6
source "$(dirname "$0")/dos/dosbox.sh"
rm -rf "$dir" && mkdir -p "$dir"
dist=$build/dist
fail() {
    echo "FAIL: $*"
    exit 1
}

# True when FILE's lines all end in CR LF (the last one too) and it is plain ASCII.
crlf_ascii() {
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(not (d.endswith(b"\r\n") and d.count(b"\n") == d.count(b"\r\n") == d.count(b"\r")
              and all(32 <= b < 127 or b in b"\t\r\n" for b in d)))' "$1"
}

cmake --build "$build" --target package >"$dir/package.log" 2>&1 ||
    { tail -n 30 "$dir/package.log"; fail "the package target failed"; }

# Exactly the files this build can make are there, each in SHA256SUMS; the others are
# skipped with a line that says so.
expected=("kveldar_${version}_amd64.deb")
expect() { # expect FILE MADE_WHEN_THIS_EXISTS SKIP_LINE
    if [ -e "$2" ]; then
        expected+=("$1")
    else
        grep -q "^$3 skipped: " "$dir/package.log" || fail "no line says why $1 was not made"
    fi
}
expect "kveldar-$version-dos.zip" "$build/dos/KVELDAR.COM" "DOS zip"
expect "kveldar-$version-windows-x64.zip" "$build/windows/kveldar-headless.exe" "Windows zip"
expect "kveldar-$version-web.zip" "$build/web/kveldar.wasm" "web zip"
expect "kveldar-$version.tar.gz" "$source_dir/.git" "source archive"
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$(cd "$dist" && ls | grep -v '^SHA256SUMS$' | LC_ALL=C sort)" = "$want" ] ||
    fail "dist holds $(ls "$dist" | tr '\n' ' '), not ${expected[*]} and SHA256SUMS"
[ "$(awk '{print $2}' "$dist/SHA256SUMS" | LC_ALL=C sort)" = "$want" ] ||
    fail "SHA256SUMS does not list every release file"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS) || fail "sha256sum -c SHA256SUMS"
echo "made: ${expected[*]}, SHA256SUMS checks"

# The Debian package.
deb=$dist/kveldar_${version}_amd64.deb
lintian --fail-on error,warning --info --pedantic "$deb" >"$dir/lintian.txt" 2>&1 ||
    { cat "$dir/lintian.txt"; fail "lintian"; }
grep -E '^[A-Z]: ' "$dir/lintian.txt" || echo "lintian: no tag at all, --info and --pedantic included"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || fail "no dependencies computed"
root=$dir/deb
dpkg-deb -x "$deb" "$root"
for file in usr/games/kveldar-headless usr/share/man/man6/kveldar-headless.6.gz \
    usr/share/doc/kveldar/KVELDAR.DOC usr/share/doc/kveldar/changelog.gz \
    usr/share/doc/kveldar/copyright; do
    [ -f "$root/$file" ] || fail "the package has no /$file"
done
[ ! -e "$root/usr/bin" ] || fail "programs in /usr/bin, not /usr/games"
zcat "$root/usr/share/doc/kveldar/changelog.gz" | head -n 1 | grep -qF "kveldar ($version) " ||
    fail "the changelog's first entry is not $version"
if [ -f "$root/usr/games/kveldar" ]; then
    desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
    grep -qx 'Exec=kveldar %f' "$root"/usr/share/applications/*.desktop || fail "Exec"
    ! grep -q '^NoDisplay=true' "$root"/usr/share/applications/*.desktop ||
        fail "the desktop entry is hidden from the menus"
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$dir/appstream.txt" 2>&1 ||
        { cat "$dir/appstream.txt"; fail "appstreamcli validate"; }
    grep -qF "version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml || fail "metainfo version"
    [ -f "$root/usr/share/man/man6/kveldar.6.gz" ] || fail "no manual page for kveldar"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/kveldar.svg" ] || fail "no icon"
fi
for page in "$root"/usr/share/man/man6/*.6.gz; do
    warnings=$(zcat "$page" | groff -ww -z -man 2>&1)
    warnings+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    zcat "$page" | grep -q "^\.TH .* \"kveldar $version\"" || fail "$(basename "$page"): version"
done
echo "lintian, desktop-file-validate, appstreamcli and the manual pages pass"

packaged=$root/usr/games/kveldar-headless
[ "$("$packaged" --version)" = "kveldar-headless $version" ] || fail "the packaged --version"
mkdir "$dir/built" "$dir/packaged"
cp "$wad" "$dir/built/doom1.wad"
cp "$wad" "$dir/packaged/doom1.wad"
(cd "$dir/built" && printf '3\n' | "$headless" >/dev/null) || fail "the build's own run"
(cd "$dir/packaged" && printf '3\n' | "$packaged" >/dev/null) || fail "the packaged run"
! cmp -s "$wad" "$dir/built/doom1.wad" || fail "setting 3 changed nothing"
cmp "$dir/built/doom1.wad" "$dir/packaged/doom1.wad" || fail "the packaged program's WAD differs"
cmp "$dir/built/KVELDAR.BAK" "$dir/packaged/KVELDAR.BAK" || fail "the packaged program's backup differs"
echo "the packaged kveldar-headless: version $version, setting 3 gives the build's own WAD"

# The DOS zip: 8.3 names, CR LF text, FILE_ID.DIZ within its 10 lines of 45 characters, and
# a run under DOSBox to the same WAD.
zip=$dist/kveldar-$version-dos.zip
if [ -f "$zip" ]; then
    dos=$dir/dos
    unzip -q "$zip" -d "$dos"
    [ "$(cd "$dos" && ls | tr '\n' ' ')" = "FILE_ID.DIZ KVELDAR.COM KVELDAR.DOC LICENSE.TXT " ] ||
        fail "the DOS zip holds $(ls "$dos")"
    for name in $(cd "$dos" && ls); do
        [[ $name =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]] || fail "$name is no 8.3 name"
    done
    crlf_ascii "$dos/KVELDAR.DOC" || fail "KVELDAR.DOC is not ASCII text with CR LF"
    crlf_ascii "$dos/FILE_ID.DIZ" || fail "FILE_ID.DIZ is not ASCII text with CR LF"
    crlf_ascii "$dos/LICENSE.TXT" || fail "LICENSE.TXT is not ASCII text with CR LF"
    [ "$(wc -l <"$dos/FILE_ID.DIZ")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
    [ "$(tr -d '\r' <"$dos/FILE_ID.DIZ" | awk '{print length}' | sort -n | tail -n 1)" -le 45 ] ||
        fail "FILE_ID.DIZ has a line over 45 characters"
    head -n 1 "$dos/FILE_ID.DIZ" | grep -q "^KVELDAR $version " || fail "FILE_ID.DIZ: name and version first"

    cp "$wad" "$dos/DOOM1.WAD"
    printf '3\r\r\r' >"$dos/KEYS.TXT"
    printf '%s\r\n' '@echo off' 'KVELDAR.COM < KEYS.TXT > OUT.TXT' 'if errorlevel 1 goto end' \
        'echo done> STATUS.TXT' ':end' >"$dos/RUN.BAT"
    write_dosbox_conf "$dir/dosbox.conf" "$dos" max
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
        dosbox -conf "$dir/dosbox.conf" -noconsole >"$dir/dosbox.log" 2>&1 || true
    [ -f "$dos/STATUS.TXT" ] || fail "KVELDAR.COM from the zip did not end with status 0"
    cmp "$dir/built/doom1.wad" "$dos/DOOM1.WAD" || fail "the DOS zip's program gives another WAD"
    cmp "$dir/built/KVELDAR.BAK" "$dos/KVELDAR.BAK" || fail "the DOS zip's program gives another backup"
    echo "DOS zip: 8.3 names, CR LF text, FILE_ID.DIZ fits; KVELDAR.COM in DOSBox gives the same WAD"
fi

zip=$dist/kveldar-$version-windows-x64.zip
if [ -f "$zip" ]; then
    windows=$dir/windows
    unzip -q "$zip" -d "$windows"
    [ "$(cd "$windows" && ls | tr '\n' ' ')" = "KVELDAR.DOC LICENSE.txt kveldar-headless.exe kveldar.exe " ] ||
        fail "the Windows zip holds $(ls "$windows")"
    crlf_ascii "$windows/KVELDAR.DOC" || fail "the Windows KVELDAR.DOC is not ASCII with CR LF"
    crlf_ascii "$windows/LICENSE.txt" || fail "LICENSE.txt is not ASCII with CR LF"
    echo "Windows zip: the two programs, KVELDAR.DOC and LICENSE.txt in CR LF"
fi

zip=$dist/kveldar-$version-web.zip
if [ -f "$zip" ]; then
    unzip -q "$zip" -d "$dir/web"
    page=$dir/web/kveldar-$version-web
    for file in index.html kveldar.js kveldar.wasm KVELDAR.DOC LICENSE.txt; do
        [ -f "$page/$file" ] || fail "the web zip has no $file"
    done
    cmp "$source_dir/KVELDAR.DOC" "$page/KVELDAR.DOC" || fail "the web zip's KVELDAR.DOC"
    # The page links the manual, and the link leads to a file in the folder.
    links=$(grep -o 'href="KVELDAR\.DOC[^"]*"' "$page/index.html" | sed 's/^href="//; s/"$//')
    [ -n "$links" ] || fail "the web page has no link to the manual"
    for link in $links; do
        [ -f "$page/$link" ] || fail "the web page links $link, which the zip lacks"
    done
    # The service worker keeps exactly the folder's other files for use offline, and the
    # manifest's icons are among them.
    kept=$(grep -o "^const files = \[[^]]*\]" "$page/service-worker.js" | grep -o "'[^']*'" | tr -d "'" | sort)
    [ "$kept" = "$(cd "$page" && ls | grep -vx service-worker.js | sort)" ] ||
        fail "the web zip's service worker does not keep exactly the folder's files: $kept"
    for icon in $(grep -o '"src": "[^"]*"' "$page/manifest.webmanifest" | sed 's/^"src": "//; s/"$//'); do
        [ -f "$page/$icon" ] || fail "the web manifest names $icon, which the zip lacks"
    done
    echo "web zip: the page folder with KVELDAR.DOC, linked from the page ($links), the" \
        "manifest's icons, and a service worker that keeps every file"
fi

# What README.md and KVELDAR.DOC say each release file holds.
python3 "$(dirname "$0")/docs_test.py" archives "$source_dir" "$dist" "$version" ||
    fail "the documents and the release files disagree"

tarball=$dist/kveldar-$version.tar.gz
if [ -f "$tarball" ]; then
    tar -xzf "$tarball" -C "$dir"
    (cd "$dir/kveldar-$version" && cmake -S . -B build) >"$dir/configure.log" 2>&1 ||
        { tail -n 20 "$dir/configure.log"; fail "the source archive does not configure"; }
    echo "source archive: unpacks and configures"
fi
