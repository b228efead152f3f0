#!/usr/bin/env python3
"""What the documents say that a machine can check.

    docs_test.py options KVELDAR.DOC PROGRAM MAN_PAGE [PROGRAM MAN_PAGE ...]

Every option PROGRAM --help lists is in its manual page and in KVELDAR.DOC, and every option
the page's SYNOPSIS and OPTIONS name is in --help.

    docs_test.py archives SOURCE_DIR DIST_DIR VERSION

Every file README.md's "Download" sections name for a zip is in that zip, and every file of
the DOS and Windows zips is named there; every "NAME in the DOS (Windows, web) zip" of
README.md and KVELDAR.DOC holds; every path under /usr that the Debian section of README.md
and the FILES sections of the packaged manual pages name is in the Debian package. Release
files this build did not make are left out.
"""
import io
import os
import re
import subprocess
import sys
import tarfile
import zipfile

failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL: {text}")


# An option as a word of its own: "-h", "--report", "--report=json", "--pictures=DIR", "--".
OPTION = r"(?<![\w-])(--?[A-Za-z][\w-]*(?:=[A-Za-z]+)?|--)(?![\w=-])"


def options_in(text):
    return set(re.findall(OPTION, text))


def has_option(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w=-])", text) is not None


def rendered(page):
    """The manual page as man shows it, on lines long enough that no word is broken."""
    env = dict(os.environ, LC_ALL="C", MANWIDTH="1000", MAN_KEEP_FORMATTING="")
    return subprocess.run(["man", "-l", page], env=env, capture_output=True, text=True,
                          check=True).stdout


def sections(page_text, names):
    """The text of the named sections of a rendered manual page."""
    out, keep = [], False
    for line in page_text.splitlines():
        if re.fullmatch(r"[A-Z][A-Z ]+", line):
            keep = line in names
        elif keep:
            out.append(line)
    return "\n".join(out)


def check_options(manual, pairs):
    with open(manual, encoding="ascii") as f:
        manual_text = f.read()
    for program, page in pairs:
        name = os.path.basename(program)
        help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        page_text = rendered(page)
        listed = options_in(help_text)
        before = len(failures)
        if len(listed) < 5:
            fail(f"{name} --help lists only {sorted(listed)}")
        for option in sorted(listed):
            if not has_option(page_text, option):
                fail(f"{name} --help lists {option}, its manual page does not")
            if not has_option(manual_text, option):
                fail(f"{name} --help lists {option}, KVELDAR.DOC does not")
        for option in sorted(options_in(sections(page_text, {"SYNOPSIS", "OPTIONS"}))):
            if not has_option(help_text, option):
                fail(f"{name}'s manual page names {option}, --help does not")
        if len(failures) == before:
            print(f"{name}: {' '.join(sorted(listed))} in --help, the manual page and KVELDAR.DOC")


# ---- The archives ----------------------------------------------------------------------

ZIPS = {"DOS": "dos", "Windows": "windows-x64", "Web": "web"}


def zip_members(path):
    """The names of the files a user finds after unzipping: the web zip's in its folder."""
    with zipfile.ZipFile(path) as z:
        return {os.path.basename(n) for n in z.namelist() if not n.endswith("/")}


def readme_section(readme, title):
    match = re.search(r"^### " + re.escape(title) + r"\n(.*?)(?=^#)", readme, re.M | re.S)
    return match.group(1) if match else ""


def named_files(text):
    """The file names in backquotes (one may run over a line end): the release's own files,
    not the user's WADs and backup, the release files themselves, commands or folders."""
    names = set()
    for quoted in re.findall(r"`([^`]+)`", text, re.S):
        if re.fullmatch(r"[\w.-]+\.[A-Za-z]{2,4}", quoted) and not re.search(
                r"\.(wad|bak|zip|deb|gz)$", quoted, re.I):
            names.add(quoted)
    return names


def zip_claims(text):
    """(name, zip) for each "NAME in the DOS (Windows, web) zip": a file name, or a name in
    capitals such as LICENSE."""
    flat = " ".join(text.split())
    found = re.findall(r"`?\b([A-Z][A-Z0-9_-]*(?:\.\w+)?|[\w-]+\.\w+)`? in the (DOS|Windows|web) zip\b",
                       flat)
    return [(name, "Web" if title == "web" else title) for name, title in found]


def check_archives(source, dist, version):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(source, "KVELDAR.DOC"), encoding="ascii") as f:
        manual = f.read()
    members = {}
    for title, suffix in ZIPS.items():
        path = os.path.join(dist, f"kveldar-{version}-{suffix}.zip")
        if os.path.exists(path):
            members[title] = zip_members(path)
    for title, files in members.items():
        named = named_files(readme_section(readme, title))
        if not named:
            fail(f"README.md's {title} section names no file of its zip")
        for name in sorted(named - files):
            fail(f"README.md's {title} section names {name}, the {title} zip lacks it")
        if title != "Web":  # the page's own files are many, and the page is what counts
            for name in sorted(files - named):
                fail(f"the {title} zip holds {name}, README.md's {title} section does not say")
        print(f"{title} zip: {' '.join(sorted(files & named))} as README.md says")
    # "NAME in the DOS zip", "NAME in the Windows zip", "NAME in the web zip".
    for document, text in (("README.md", readme), ("KVELDAR.DOC", manual)):
        for name, title in zip_claims(text):
            if title in members:
                if name not in members[title]:
                    fail(f"{document}: {name} in the {title} zip, which lacks it")
                else:
                    print(f"{document}: {name} in the {title} zip holds")
    # The manual travels in every zip: its licence section says where the licence is in each.
    licence = manual[manual.find("\nLICENSE\n-------\n"):]
    told = {title for _, title in zip_claims(licence)}
    for title in sorted(set(members) - told):
        fail(f"KVELDAR.DOC's LICENSE section does not say where the licence is in the {title} zip")
    check_debian(readme, dist, version)


def check_debian(readme, dist, version):
    deb = os.path.join(dist, f"kveldar_{version}_amd64.deb")
    if not os.path.exists(deb):
        return
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True,
                          check=True).stdout
    paths, pages = set(), {}
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for member in tar.getmembers():
            path = "/" + os.path.normpath(member.name)
            paths.add(path)
            if re.search(r"/man6/.*\.6\.gz$", path):
                pages[path] = tar.extractfile(member).read()
    section = readme_section(readme, "Debian and Ubuntu")
    # The package's own paths: other packages' (the WADs in /usr/share/games/doom) may be
    # named beside them.
    claims = [("README.md", p) for p in re.findall(r"`(/usr/[^`\s]*)`", section)
              if "kveldar" in p.lower() or p.startswith("/usr/games")]
    for page, gz in pages.items():
        scratch = os.path.join(dist, "..", "docs_test_page.6.gz")
        with open(scratch, "wb") as f:
            f.write(gz)
        files = sections(rendered(scratch), {"FILES"})
        os.remove(scratch)
        claims += [(os.path.basename(page), p) for p in re.findall(r"(/usr/\S+)", files)]
    if not claims:
        fail("no path of the Debian package is named")
    for document, path in claims:
        if os.path.normpath(path) not in paths:
            fail(f"{document} names {path}, the Debian package lacks it")
        else:
            print(f"{document}: {path} is in the Debian package")


def main(argv):
    if len(argv) >= 4 and argv[0] == "options" and len(argv) % 2 == 0:
        check_options(argv[1], list(zip(argv[2::2], argv[3::2])))
    elif len(argv) == 4 and argv[0] == "archives":
        check_archives(*argv[1:])
    else:
        sys.exit(__doc__)
    if failures:
        sys.exit(f"{len(failures)} statement(s) of the documents do not hold")


if __name__ == "__main__":
    main(sys.argv[1:])
