#!/usr/bin/env bash
# Makes the release archives beside the Debian package in DIST_DIR, for whatever BUILD_DIR
# made, then SHA256SUMS over every file there. Run by the package target (after CPack has
# made the Debian package); a platform this build did not make is skipped with one line
# that says so.
#
#   release_archives.sh SOURCE_DIR BUILD_DIR VERSION DIST_DIR
#
# kveldar-VERSION-dos.zip            KVELDAR.COM, KVELDAR.DOC, LICENSE.TXT, FILE_ID.DIZ
# kveldar-VERSION-windows-x64.zip    kveldar.exe, kveldar-headless.exe, KVELDAR.DOC, LICENSE.txt
# kveldar-VERSION-web.zip            the folder kveldar-VERSION-web/ with the page, KVELDAR.DOC
#                                    and LICENSE.txt
#
# The GPL's text (LICENSE) goes with the programs in every zip, as the manual says.
# kveldar-VERSION.tar.gz             the sources of the commit checked out, by git archive
#
# Text for DOS and Windows gets CR LF line ends. The zips hold their names sorted, one time
# stamp (the last commit's, or SOURCE_DATE_EPOCH) and no extra attributes, so the same
# build gives the same bytes.
set -euo pipefail
src=$1 build=$2 version=$3 dist=$4
work=$build/packaging/archives
rm -rf "$work" && mkdir -p "$work" "$dist"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || true)}

# crlf IN OUT: the text of IN with CR LF line ends; it must be plain ASCII.
crlf() {
    if LC_ALL=C grep -q '[^ -~	]' <(tr -d '\r\n' <"$1"); then
        echo "release_archives.sh: $1 is not plain ASCII" >&2
        exit 1
    fi
    sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

# zip_tree ZIP DIR: every file under DIR, named from DIR.
zip_tree() {
    [ -z "$epoch" ] || find "$2" -exec touch -h -d "@$epoch" {} +
    (cd "$2" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -X -D -q "$1" -@)
    echo "made $(basename "$1")"
}

if [ -f "$build/dos/KVELDAR.COM" ]; then
    mkdir "$work/dos"
    cp "$build/dos/KVELDAR.COM" "$work/dos/"
    crlf "$src/KVELDAR.DOC" "$work/dos/KVELDAR.DOC"
    crlf "$src/LICENSE" "$work/dos/LICENSE.TXT"
    sed "s/@PROJECT_VERSION@/$version/" "$src/packaging/FILE_ID.DIZ.in" >"$work/FILE_ID.DIZ"
    crlf "$work/FILE_ID.DIZ" "$work/dos/FILE_ID.DIZ"
    zip_tree "$dist/kveldar-$version-dos.zip" "$work/dos"
else
    echo "DOS zip skipped: KVELDAR.COM was not built (KVELDAR_DOS; configuring says why)"
fi

if [ -f "$build/windows/kveldar.exe" ] && [ -f "$build/windows/kveldar-headless.exe" ]; then
    mkdir "$work/windows"
    cp "$build/windows/kveldar.exe" "$build/windows/kveldar-headless.exe" "$work/windows/"
    crlf "$src/KVELDAR.DOC" "$work/windows/KVELDAR.DOC"
    crlf "$src/LICENSE" "$work/windows/LICENSE.txt"
    zip_tree "$dist/kveldar-$version-windows-x64.zip" "$work/windows"
else
    echo "Windows zip skipped: the Windows programs were not built (KVELDAR_WINDOWS; needs MinGW-w64)"
fi

if [ -f "$build/web/kveldar.wasm" ]; then
    page=$work/web/kveldar-$version-web
    mkdir -p "$page"
    cp -R "$build/web/." "$page/"
    [ -f "$page/KVELDAR.DOC" ] || cp "$src/KVELDAR.DOC" "$page/"
    [ -f "$page/LICENSE.txt" ] || cp "$src/LICENSE" "$page/LICENSE.txt"
    zip_tree "$dist/kveldar-$version-web.zip" "$work/web"
else
    echo "web zip skipped: the web page was not built (KVELDAR_WEB; needs emscripten)"
fi

if git -C "$src" rev-parse --verify -q HEAD >/dev/null 2>&1; then
    git -C "$src" archive --format=tar.gz --prefix="kveldar-$version/" \
        -o "$dist/kveldar-$version.tar.gz" HEAD
    echo "made kveldar-$version.tar.gz"
else
    echo "source archive skipped: $src is not a git checkout"
fi

cd "$dist"
files=$(find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
# shellcheck disable=SC2086 # release file names have no spaces
sha256sum $files >SHA256SUMS
echo "release files in $dist:"
sed 's/^/  /' SHA256SUMS
