#!/usr/bin/python3
"""Every relative link of README.md and doc/*.md names a file or folder that
exists (a link's "#part" aside); web and in-page links are not followed.

  doc-links-test.py
"""
import glob
import os
import re
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINK = re.compile(r"\]\(([^)\s]+)\)")


def broken(path, text):
    """The relative targets of the text (a file at path) that do not exist."""
    missing = []
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target) or target.startswith("#"):
            continue
        name = target.split("#", 1)[0]
        if not os.path.exists(os.path.normpath(os.path.join(os.path.dirname(path), name))):
            missing.append(target)
    return missing


def main():
    # The check itself must see a missing file, and not a web or in-page link.
    planted = broken(os.path.join(SOURCE, "doc", "x.md"),
                     "[a](../README.md) [b](missing.md#part) ![c](https://example.org/p.png) [d](#top)")
    if planted != ["missing.md#part"]:
        print("doc-links: the check found %r in a planted text, wanted ['missing.md#part']" % planted)
        return 1
    files = [os.path.join(SOURCE, "README.md")] + sorted(glob.glob(os.path.join(SOURCE, "doc", "*.md")))
    failed = 0
    links = 0
    for path in files:
        with open(path) as f:
            text = f.read()
        links += len(LINK.findall(text))
        for target in broken(path, text):
            print("doc-links: %s links to %s, which does not exist" % (os.path.relpath(path, SOURCE), target))
            failed += 1
    print("doc-links: %s (%d files, %d links)" % ("FAIL" if failed else "ok", len(files), links))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
