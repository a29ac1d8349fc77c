#!/usr/bin/env python3
"""Checks that every folder under src/ includes only the folders below it.

Usage: check_layering.py SRC_DIR [--expect FILE]

Reads every #include of every .h/.cpp under SRC_DIR. A quoted include's first path
component names the folder it comes from ("store/records.h" -> store); an include
without a folder ("moc_x.cpp", "ui_x.h") is the folder's own generated file and is
allowed. Fails, printing file:line and the include, on an include of a folder the
table does not allow, on any Qt include in a folder that must build without Qt, and
on a folder under SRC_DIR that the table does not name, so that a new folder joins
the layering on purpose.

With --expect FILE, passes only when the violations found are exactly the ones the
file lists (one "path:line" or "folder" a line, relative to SRC_DIR): the check of
the checker itself.
"""

# Each folder may include itself, system and third-party <...> headers, and these.
ALLOWED = {
    "platform":      [],
    "store":         ["platform"],
    "library":       ["platform", "store"],
    "cataloguecore": ["platform", "store", "library"],
    "preview":       ["platform", "store", "library"],
    "shell":         ["platform", "store", "library", "cataloguecore"],
    "catalogue":     ["platform", "store", "library", "cataloguecore", "shell"],
    "workspace":     ["platform", "store", "library", "cataloguecore", "shell", "preview"],
    "update":        ["platform", "store", "library", "cataloguecore", "shell"],
    "mainwindow":    ["platform", "store", "library", "cataloguecore", "shell", "catalogue", "workspace", "update",
                      "preview"],
}

# These folders are built into programs without Qt (varnel-tool, the fuzzer).
NO_QT = {"platform", "store", "library", "cataloguecore"}

import argparse
import os
import re
import sys

QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ANGLED_QT = re.compile(r"^\s*#\s*include\s*<(Q[^>]*)>")


def sources(src):
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(dirpath, name)


def check(src):
    """Returns (key, message) per violation; key is "path:line" or "folder"."""
    found = []
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in ALLOWED:
            found.append((entry, f"{entry}/: folder not in the layering table of {os.path.basename(__file__)}"))

    for path in sources(src):
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        folder = rel.split("/")[0] if "/" in rel else None
        if folder not in ALLOWED:
            continue  # reported above as a folder, or a file outside every folder
        allowed = {folder, *ALLOWED[folder]}
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                key = f"{rel}:{number}"
                m = QUOTED.match(line)
                if m:
                    target = m.group(1)
                    if target.startswith("."):
                        # A relative path can climb into another folder.
                        target = os.path.normpath(os.path.join(os.path.dirname(rel), target)).replace(os.sep, "/")
                    if "/" in target:
                        to = target.split("/")[0]
                        if to not in allowed:
                            found.append((key, f"{key}: {line.strip()}: {folder} may not include {to}"))
                    continue
                m = ANGLED_QT.match(line)
                if m and folder in NO_QT:
                    found.append((key, f"{key}: {line.strip()}: {folder} is built without Qt"))
    for path in sorted(os.listdir(src)):
        if os.path.isfile(os.path.join(src, path)) and path.endswith((".h", ".cpp")):
            found.append((path, f"{path}: file outside every folder of the layering table"))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("src", help="the src folder")
    parser.add_argument("--expect", metavar="FILE", help="the exact violations expected (the checker's own test)")
    args = parser.parse_args()

    if not os.path.isdir(args.src) or next(sources(args.src), None) is None:
        print(f"{args.src}: no .h or .cpp files to check", file=sys.stderr)
        return 2
    found = check(args.src)
    root = os.path.basename(os.path.normpath(args.src))
    for _, message in found:
        print(f"{root}/{message}")

    if args.expect is None:
        if found:
            print(f"{len(found)} layering violation(s)", file=sys.stderr)
        return 1 if found else 0

    with open(args.expect, encoding="utf-8") as f:
        expected = {l.strip() for l in f if l.strip() and not l.startswith("#")}
    keys = {key for key, _ in found}
    for key in sorted(expected - keys):
        print(f"expected but not reported: {key}", file=sys.stderr)
    for key in sorted(keys - expected):
        print(f"reported but not expected: {key}", file=sys.stderr)
    return 0 if keys == expected else 1


if __name__ == "__main__":
    sys.exit(main())
