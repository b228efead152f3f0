#!/usr/bin/env python3
"""Writes CHANGELOG.md as a Debian changelog (the package's changelog.gz).

  debian_changelog.py CHANGELOG.md "NAME <ADDRESS>" OUT

Each "## VERSION (YYYY-MM-DD HH:MM UTC)" section becomes one entry; each of its
paragraphs and "- " items becomes one "  * " item, wrapped to 78 columns.
"""
import datetime
import email.utils
import re
import sys
import textwrap

if len(sys.argv) != 4:
    sys.exit(__doc__.strip())
source, maintainer, out = sys.argv[1:]

releases = []  # (version, date, [item text])
item = None
for line in open(source, encoding="utf-8").read().splitlines():
    heading = re.fullmatch(r"## (\S+) \((\d{4}-\d\d-\d\d \d\d:\d\d) UTC\)", line)
    if heading:
        releases.append((heading.group(1), heading.group(2), []))
        item = None
    elif line.startswith("## "):
        sys.exit(f"{source}: a release heading must read '## VERSION (YYYY-MM-DD HH:MM UTC)': {line}")
    elif not releases or line.startswith("#"):
        continue
    elif not line.strip():
        item = None
    elif line.startswith("- ") or item is None:
        item = [line[2:] if line.startswith("- ") else line]
        releases[-1][2].append(item)
    else:
        item.append(line.strip())
if not releases:
    sys.exit(f"{source}: no release sections")

entries = []
for version, date, items in releases:
    lines = [f"kveldar ({version}) unstable; urgency=medium", ""]
    for words in items:
        # Markdown's code marks mean nothing in a Debian changelog.
        lines += textwrap.wrap(" ".join(words).replace("`", ""), 78, initial_indent="  * ",
                               subsequent_indent="    ", break_on_hyphens=False)
    day = datetime.datetime.fromisoformat(date).replace(tzinfo=datetime.timezone.utc)
    lines += ["", f" -- {maintainer}  {email.utils.format_datetime(day)}"]
    entries.append("\n".join(lines) + "\n")
open(out, "w", encoding="utf-8").write("\n".join(entries))
