#!/usr/bin/python3
"""End to end with real Syncthing: two copies of the application folder on two
Syncthing instances of this machine, as on two machines. The first copy holds a
library (made by varnel-tool write) and the second starts empty; once Syncthing
has brought the second copy level with the first, the two instances stop
talking to each other (each pauses the other) and each side changes the library
with its own varnel-tool: side a renames a document (and its file), adds a
document and a folder holding another; side b renames a folder and adds two
documents. Both sides' new records take the same ids. When the instances talk
again, Syncthing keeps one side's library file and makes the other a conflict copy
beside it (NAME.sync-conflict-...xxk), and both copies of the folder must then
hold the same files.

Then, where this varnel-tool has them, `varnel-tool conflicts` must list that copy
and `varnel-tool merge` merges it into the library on side a: the result holds
every record and document of both sides (the renames applied), `varnel-tool check`
finds it sound, and once Syncthing has carried it over side b holds the same.
Where this varnel-tool has no merge, the run ends after the conflict copy and
is reported as skipped, saying so.

No network: both instances listen on 127.0.0.1 at ports free at the start, with
discovery, relays, NAT traversal and every report off (syncthing.py). Each wait
has a deadline and the whole run one more; Syncthing ends with the run.

usage: test_sync_e2e.py APPDIR WORKDIR
Exits 0 when it passed, 1 when it failed, 77 when skipped (no syncthing, or no merge)."""

import datetime
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import syncthing  # noqa: E402
from xdesktop import Failure, poll, run_script  # noqa: E402

OVERALL_SECONDS = 200
SKIPPED = 77

DATA = "信息库文件"
LIBRARY = "e2e"
LABEL = "sync end to end"


# The library as both sides have it before they go apart: two folders of documents.
# (name, kind, id, extension or None for a folder, children); folders take no id, as
# in the program.
BASE_TREE = [
    ("报告", "DtFolder", 0, None, [
        ("计划", "DtDoc", 1, ".txt", []),
        ("纪要", "DtDoc", 2, ".doc", []),
    ]),
    ("归档", "DtFolder", 0, None, [
        ("合同", "DtDoc", 4, ".txt", []),
    ]),
]
BASE_COUNTER = 5

# The renames of each side: the base's name stops being a name of the merged library.
RENAMED_ON_A = ("计划", "计划定稿")  # a document: its file is renamed too
RENAMED_ON_B = ("归档", "归档2024")  # a folder


def tool_path(appdir):
    return os.path.join(appdir, "varnel-tool")


def tool(appdir, *args, input_text=None, accept=(0,)):
    result = subprocess.run([tool_path(appdir)] + list(args), input=input_text, capture_output=True, text=True,
                            timeout=120)
    if result.returncode not in accept:
        raise Failure("varnel-tool %s ended with %d: %s%s" % (" ".join(args), result.returncode,
                                                               result.stderr.strip(), result.stdout.strip()))
    return result


def dump(appdir, path):
    return json.loads(tool(appdir, "dump", path).stdout)


def write(appdir, content, path):
    tool(appdir, "write", "-", path, input_text=json.dumps(content, ensure_ascii=False))


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def extension(kind, text):
    """The extension of a document's file as the record gives it (see docfiles.h)."""
    if text == ".":
        return ""
    if text.startswith("."):
        return text
    return {"DtDoc": ".doc", "DtXls": ".xls"}.get(kind, "")


def text_for(kind, ext):
    return "" if ext == {"DtDoc": ".doc", "DtXls": ".xls"}.get(kind) else ext


def record(name, kind, ident, ext, children):
    fields = {"Mc": name, "ID": ident, "NodeID": 0, "NodeStyle": kind, "ChildList": None,
              "Text": "" if ext is None else text_for(kind, ext), "IsExpand": "False"}
    if kind == "DtFolder":
        fields["ChildList"] = {"att": None, "elements": [record(*c) for c in children]}
        fields["IsExpand"] = "True"
    return {"class": "TCodeOb", "fields": fields}


def document_content(name, side):
    return ("%s, as written on side %s\n" % (name, side)).encode() + os.urandom(48)


def put_document(folder, name, ident, ext, content):
    with open(os.path.join(folder, "%s_%d%s" % (name, ident, ext)), "wb") as f:
        f.write(content)


def walk(listing, parent=None):
    """Every record of a dumped list: dicts of name, kind, id, ext, parent's name."""
    found = []
    for element in (listing or {}).get("elements") or []:
        f = element["fields"]
        found.append({"name": f["Mc"], "kind": f["NodeStyle"], "id": f["ID"], "parent": parent,
                      "ext": None if f["NodeStyle"] == "DtFolder" else extension(f["NodeStyle"], f.get("Text", ""))})
        found.extend(walk(f.get("ChildList"), f["Mc"]))
    return found


def find_record(library, name, kind=None):
    """The fields of the first record of that name (and NodeStyle kind, when given)."""
    def search(listing):
        for element in (listing or {}).get("elements") or []:
            f = element["fields"]
            if f["Mc"] == name and kind in (None, f["NodeStyle"]):
                return f
            hit = search(f.get("ChildList"))
            if hit:
                return hit
        return None
    found = search(library["list"])
    if found is None:
        raise Failure("the library has no record %r" % name)
    return found


def find_folder(library, name):
    folder = find_record(library, name, "DtFolder")
    if folder["ChildList"] is None:
        folder["ChildList"] = {"att": None, "elements": []}
    return folder


class Side:
    """One copy of the application folder on one Syncthing."""

    def __init__(self, name, appdir):
        self.name = name
        self.appdir = appdir
        self.data = os.path.join(appdir, DATA)
        self.libfile = os.path.join(self.data, LIBRARY + ".xxk")
        self.docs = os.path.join(self.data, LIBRARY)
        self.contents = {}  # document name -> sha256 of the content this side gave it

    def library(self):
        return dump(self.appdir, self.libfile)

    def records(self):
        return walk(self.library()["list"])

    def take_id(self, library):
        att = library["list"]["att"]["fields"]
        ident = att["ID"]
        att["ID"] = ident + 1
        return ident

    def add_document(self, library, folder, name, ext, kind="DtDoc"):
        ident = self.take_id(library)
        content = document_content(name, self.name)
        put_document(self.docs, name, ident, ext, content)
        self.contents[name] = hashlib.sha256(content).hexdigest()
        find_folder(library, folder)["ChildList"]["elements"].append(record(name, kind, ident, ext, []))
        return ident

    def add_folder(self, library, parent, name):
        rec = record(name, "DtFolder", 0, None, [])
        if parent is None:
            library["list"]["elements"].append(rec)
        else:
            find_folder(library, parent)["ChildList"]["elements"].append(rec)

    def rename(self, library, old, new):
        """Renames the record, and its document's file as Varnel does."""
        f = find_record(library, old)
        f["Mc"] = new
        if f["NodeStyle"] != "DtFolder":
            ext = extension(f["NodeStyle"], f["Text"])
            os.rename(os.path.join(self.docs, "%s_%d%s" % (old, f["ID"], ext)),
                      os.path.join(self.docs, "%s_%d%s" % (new, f["ID"], ext)))
            if old in self.contents:
                self.contents[new] = self.contents.pop(old)

    def check(self):
        result = tool(self.appdir, "check", self.libfile, accept=(0, 1, 2, 3))
        if result.returncode != 0:
            raise Failure("varnel-tool check finds the library on side %s unsound (%d): %s"
                          % (self.name, result.returncode, result.stdout.strip() or result.stderr.strip()))
        return json.loads(result.stdout)


def make_library(side):
    """The library both sides start from, with its documents and the catalogue."""
    os.makedirs(side.docs)
    for folder in BASE_TREE:
        for name, kind, ident, ext, _ in folder[4]:
            content = document_content(name, "a (base)")
            put_document(side.docs, name, ident, ext, content)
            side.contents[name] = hashlib.sha256(content).hexdigest()
    library = {"header": {"password": False, "text": "", "progress": 10000},
               "list": {"att": {"class": "TAttOb", "fields": {"Mc": "", "ID": BASE_COUNTER, "PassWord": ""}},
                        "elements": [record(*folder) for folder in BASE_TREE]}}
    write(side.appdir, library, side.libfile)
    days = (datetime.datetime.now() - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    catalogue = {"header": {"password": False, "text": "", "progress": 10000},
                 "list": {"att": {"class": "TGcAttOb", "fields": {"Mc": "", "Count": 1, "PassWord": ""}},
                          "elements": [{"class": "TGcOb", "fields": {"Mc": LIBRARY, "CreDate": days, "Id": 0}}]}}
    write(side.appdir, catalogue, os.path.join(side.data, "XxkList.mrv"))
    side.check()


def change_a(side, pair):
    library = side.library()
    side.rename(library, *RENAMED_ON_A)
    side.add_document(library, "报告", "甲方意见", ".txt")
    side.add_folder(library, None, "甲方资料")
    side.add_document(library, "甲方资料", "甲方附件", ".txt")
    write(side.appdir, library, side.libfile)
    side.check()
    pair.sides[0].scan()


def change_b(side, pair):
    library = side.library()
    side.rename(library, *RENAMED_ON_B)
    side.add_document(library, "归档2024", "乙方报价", ".txt")
    side.add_document(library, "报告", "乙方回函", ".doc")
    write(side.appdir, library, side.libfile)
    side.check()
    pair.sides[1].scan()


def library_copies(side):
    prefix = LIBRARY + syncthing.CONFLICT_MARK
    return sorted(n for n in os.listdir(side.data) if n.startswith(prefix) and n.endswith(".xxk"))


def has_commands(appdir, *names):
    usage = tool(appdir, "help").stdout
    return all(("varnel-tool %s " % name) in usage for name in names)


def check_merged(side, sides_records, contents, summary):
    """Every record of both sides is in side's library, with the renames applied;
    every document's file holds what its side gave it."""
    merged = side.records()
    names = {(r["name"], r["kind"]) for r in merged}
    superseded = {RENAMED_ON_A[0], RENAMED_ON_B[0]}
    for records in sides_records:
        for r in records:
            if r["name"] in superseded:
                continue
            if (r["name"], r["kind"]) not in names:
                raise Failure("the merged library lacks %s %r" % (r["kind"], r["name"]))
    for old, new in (RENAMED_ON_A, RENAMED_ON_B):
        if new not in {n for n, _ in names}:
            raise Failure("the merged library lacks the renamed %r" % new)
        # A base found, the rename of one side is a change of that side alone.
        if summary.get("base") and not summary.get("kept_both") and old in {n for n, _ in names}:
            raise Failure("the merged library still holds %r, renamed on one side only" % old)
    ids = [r["id"] for r in merged if r["kind"] != "DtFolder"]
    if len(ids) != len(set(ids)):
        raise Failure("the merged library repeats ids: %r" % sorted(ids))
    for r in merged:
        if r["kind"] == "DtFolder" or r["name"] not in contents:
            continue
        path = os.path.join(side.docs, "%s_%d%s" % (r["name"], r["id"], r["ext"]))
        if not os.path.isfile(path):
            raise Failure("the merged library's document %r has no file %s" % (r["name"], path))
        if sha256_of(path) != contents[r["name"]]:
            raise Failure("the file of the merged library's document %r holds another content" % r["name"])
    for name in contents:
        if name not in superseded and name not in {n for n, _ in names}:
            raise Failure("the merged library lacks the document %r" % name)
    return merged


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 1
    if syncthing.program() is None:
        print("%s: SKIPPED: syncthing is not installed (scripts/setup.sh installs it)" % LABEL)
        return SKIPPED
    built, workdir = (os.path.abspath(a) for a in sys.argv[1:])
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)

    def overall_timeout(signum, frame):
        raise Failure("the whole run took longer than %d s" % OVERALL_SECONDS)
    signal.signal(signal.SIGALRM, overall_timeout)
    signal.alarm(OVERALL_SECONDS)
    started = time.monotonic()

    a = Side("a", os.path.join(workdir, "a", "Pellico"))
    shutil.copytree(built, a.appdir, symlinks=True)
    if os.path.exists(os.path.join(a.appdir, "Varnel.lock")):
        os.remove(os.path.join(a.appdir, "Varnel.lock"))
    b = Side("b", os.path.join(workdir, "b", "Pellico"))
    os.makedirs(b.appdir)
    make_library(a)
    base_contents = dict(a.contents)

    print("%s: %s" % (LABEL, syncthing.version()))
    try:
        with syncthing.SyncPair(workdir, [a.appdir, b.appdir], rescan_seconds=2) as pair:
            # The second copy of the application folder arrives whole, its programs too.
            pair.wait_in_sync(timeout=90)
            first_sync = time.monotonic() - started
            if b.library() != a.library():
                raise Failure("side b's library differs from side a's after the first sync")
            b.contents = dict(base_contents)
            b.check()

            pair.disconnect()
            change_a(a, pair)
            change_b(b, pair)
            before = {s.name: s.records() for s in (a, b)}
            hashes = {s.name: sha256_of(s.libfile) for s in (a, b)}
            if library_copies(a) or library_copies(b):
                raise Failure("a conflict copy before the two sides met again")

            resumed = time.monotonic()
            pair.reconnect()
            try:
                poll("the conflict copy of the library", lambda: library_copies(a) or library_copies(b), 60,
                     interval=0.02)
            except Failure as failure:
                raise Failure("%s\n%s" % (failure, pair.describe()))
            to_copy = time.monotonic() - resumed
            pair.wait_in_sync(timeout=90)
            to_agree = time.monotonic() - resumed

            copies = library_copies(a)
            if len(copies) != 1:
                raise Failure("side a holds %d conflict copies of the library: %r" % (len(copies), copies))
            copy = os.path.join(a.data, copies[0])
            kept = {sha256_of(a.libfile), sha256_of(copy)}
            if kept != set(hashes.values()):
                raise Failure("the library file and its conflict copy are not the two sides' libraries")
            winner = "a" if sha256_of(a.libfile) == hashes["a"] else "b"
            # The history's index and its notes of saves changed on both sides too:
            # their copies are the history's to take in, and nothing else may have one.
            others = [p for p in syncthing.conflict_copies(a.appdir)
                      if os.path.basename(p) != copies[0] and "/.版本/" not in "/" + p]
            if others:
                raise Failure("conflict copies of other files: %r" % others)
            # Both sides' documents are in both folders (which hold the same files),
            # side a's renamed one too.
            contents = dict(base_contents)
            contents.update(a.contents)
            contents.update(b.contents)
            present = set(syncthing.tree(a.docs).values())
            for name in set(a.contents) | set(b.contents):
                if contents[name] not in present:
                    raise Failure("the document %r is missing from both folders after the sync" % name)

            figures = ("nodes before the merge: a %d, b %d; resume to conflict copy %.2f s, "
                       "to both sides agreeing %.2f s; first sync %.1f s; kept library: side %s's"
                       % (len(before["a"]), len(before["b"]), to_copy, to_agree, first_sync, winner))

            if not has_commands(a.appdir, "conflicts", "merge"):
                print("%s: %s" % (LABEL, figures))
                print("%s: SKIPPED the merge: this varnel-tool has no conflicts and merge commands; "
                      "the sync and its conflict copy passed in %.1f s" % (LABEL, time.monotonic() - started))
                return SKIPPED

            listed = [json.loads(line) for line in tool(a.appdir, "conflicts", a.data).stdout.splitlines()
                      if line.strip()]
            ours = [c for c in listed if os.path.basename(str(c.get("copy", ""))) == copies[0]]
            if len(ours) != 1 or os.path.basename(str(ours[0].get("of", ""))) != LIBRARY + ".xxk":
                raise Failure("varnel-tool conflicts lists %r, not the library's copy %s" % (listed, copies[0]))
            print("%s: conflicts: %s" % (LABEL, json.dumps(ours[0], ensure_ascii=False)))

            lines = tool(a.appdir, "merge", a.libfile, copy).stdout.strip().splitlines()
            summary = json.loads(lines[-1])
            print("%s: merge: %s" % (LABEL, json.dumps(summary, ensure_ascii=False)))
            a.check()
            merged = check_merged(a, before.values(), contents, summary)

            # Syncthing carries the merged library to side b.
            pair.sides[0].scan()
            pair.wait_in_sync(timeout=90)
            if b.library() != a.library():
                raise Failure("side b's library differs from side a's after the merge")
            b.check()
            left = tool(a.appdir, "conflicts", a.data).stdout.strip()
    except Failure as failure:
        raise Failure(str(failure))
    signal.alarm(0)
    print("%s: %s; nodes after the merge %d" % (LABEL, figures, len(merged)))
    if left:
        print("%s: conflicts after the merge: %s" % (LABEL, left))
    print("%s: passed in %.1f s" % (LABEL, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    run_script(main, LABEL)
