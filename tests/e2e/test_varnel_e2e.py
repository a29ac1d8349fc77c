#!/usr/bin/python3
"""End to end: the real Varnel on a real X server, in a fresh copy of the
application folder, used through the keyboard and the mouse only. It opens on the
ledger, which lists nothing; a second Varnel started on the folder meanwhile must
end at once and write nothing. The first creates a library and opens it by the
keyboard alone, adds a folder, imports a document, adds a blank Excel document,
renames it and saves; a program then saves the imported document from outside in
each of the ways office programs save, and Varnel keeps each save as a version while
it runs; then 关闭信息库 closes the library and Varnel exits. A later Varnel
lists that library, creates another and quits from the ledger. Then the files on
disk and the library file as varnel-tool reads it must show exactly that work, and
the catalogue both libraries.

Controls are found by their accessible names on the accessibility bus; xdotool
does every key press and click. Each wait has a deadline and the whole run has one
more, so a stuck program fails the test instead of hanging it.

usage: test_varnel_e2e.py APPDIR WORKDIR"""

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

from xdesktop import Failure, XDesktop, poll, run_script, script_folders  # noqa: E402

OVERALL_SECONDS = 170

MAIN = "Pellico VV4.2"
LEDGER = "信息库台帐"
LIBRARY = "e2e"
FOLDER = "报告"
IMPORTED = "plan"
SHEET = "budget"
RENAMED = "预算"
SECOND = "归档"
DATA = "信息库文件"


class Run:
    def __init__(self, desk, appdir):
        self.desk = desk
        self.appdir = appdir
        self.program = None
        self.ui = None

    # Small steps.

    def click(self, control):
        """A left click in the middle of the control."""
        x, y = control.center()
        self.desk.xdotool("mousemove", x, y)
        time.sleep(0.15)
        self.desk.xdotool("click", 1)
        time.sleep(0.3)

    def window(self, name, timeout=20):
        """Waits for the window, makes it the active one and returns it."""
        window = poll("the window %r" % name, lambda: self.ui.window(name), timeout, interval=0.2)
        self.desk.focus(name)
        return window

    def gone(self, name, timeout=20):
        poll("the window %r to close" % name, lambda: self.ui.window(name) is None, timeout, interval=0.2)

    def type_into(self, window, text, attempts=3):
        """Replaces the text of the window's focused edit and waits until the edit
        holds exactly the typed text. A character that needs a keyboard mapping of
        its own can be lost while the program takes up the new mapping; typing
        again then finds the mapping in place."""
        def arrived():
            return any(e.text() == text for e in self.ui.all(window, "text"))
        for attempt in range(attempts):
            self.desk.key("ctrl+a")
            self.desk.type(text)
            try:
                return poll("%r to arrive" % text, arrived, 3, interval=0.2)
            except Failure:
                if attempt == attempts - 1:
                    raise Failure("typed %r into %r, which holds %r" %
                                  (text, window.name, [e.text() for e in self.ui.all(window, "text")]))

    def tab_to(self, window_name, role, name, presses=20):
        """Presses Tab until the control of the window has the focus."""
        control = self.ui.wait_find(window_name, role, name)
        for _ in range(presses):
            if control.focused():
                return control
            self.desk.key("Tab")
            time.sleep(0.1)
        raise Failure("Tab never reached %s %r in %r" % (role, name, window_name))

    def answer_input(self, title, prompt, text):
        """Types text into the input box that asks prompt, and confirms it."""
        window = self.window(title)
        self.ui.wait_find(title, "label", prompt)
        self.type_into(window, text)
        self.desk.key("Return")
        self.gone(title)

    def main_window(self):
        def found():
            app = self.ui.application()
            if app is None:
                return None
            for child in app.children():
                if child.role == "frame" and child.name.startswith(MAIN) and child.showing():
                    return child
            return None
        return poll("the main window", found, 20, interval=0.2)

    def tree_item(self, name, timeout=10):
        """The node of that name in the library's tree (found by the tree's hint)."""
        def found():
            tree = self.ui.find(self.main_window(), "tree", "可直接拖拉文件夹或者文档！")
            return tree and self.ui.find(tree, "table cell", name)
        return poll("the tree node %r" % name, found, timeout, interval=0.2)

    def menu(self, *path):
        """Opens the menu bar's menus along path and clicks the last item."""
        main = self.main_window()
        within = main
        for caption in path:
            item = poll("the menu item %r" % caption, lambda: self.ui.find(within, "menu item", caption), 10)
            self.click(item)
            within = item

    def tool_button(self, name):
        button = poll("the tool button %r" % name, lambda: self.ui.find(self.main_window(), "push button", name), 10)
        self.click(button)

    # The road.

    def start(self):
        self.program = self.desk.start([os.path.join(self.appdir, "Varnel")], "varnel.log", cwd="/")
        os.environ["DISPLAY"] = self.desk.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.desk.env["DBUS_SESSION_BUS_ADDRESS"]
        from accessibility import Program, require_bus  # the bus is known only now
        require_bus()
        self.ui = Program(self.program.pid)
        self.ui.wait_application()

    def second_start_ends(self):
        """A second Varnel on the folder hands over to the running one and ends."""
        second = self.desk.start([os.path.join(self.appdir, "Varnel")], "varnel-second.log", cwd="/")
        poll("the second Varnel to end", lambda: second.poll() is not None, 30, interval=0.2)
        if second.returncode != 0:
            raise Failure("the second Varnel ended with %d" % second.returncode)
        if self.program.poll() is not None:
            raise Failure("the first Varnel ended too")
        if os.path.exists(os.path.join(self.appdir, DATA, "XxkList.mrv")):
            raise Failure("the second Varnel wrote the catalogue")
        self.window(LEDGER)

    def ledger_at_start(self):
        ledger = self.window(LEDGER, timeout=30)
        table = poll("the library list", lambda: self.ui.find(ledger, "table", "信息库列表"), 10)
        names = [c.name for c in self.ui.all(table, "table cell") if c.name.strip()]
        if names:
            raise Failure("a fresh application folder lists libraries: %r" % names)
        self.desk.screenshot("ledger")

    def create_in_ledger(self, name):
        self.click(self.ui.wait_find(LEDGER, "push button", "新建信息库"))
        self.type_into(self.window("新建信息库"), name)
        self.desk.key("Return")
        self.gone("新建信息库")
        return self.ui.wait_find(LEDGER, "table cell", name)

    def new_library(self):
        """By the keyboard alone: Tab to 新建信息库 and Enter; the name typed over the
        one offered; Enter on the list opens the new library, listed first."""
        self.tab_to(LEDGER, "push button", "新建信息库")
        self.desk.key("Return")
        dialog = self.window("新建信息库")
        self.desk.type(LIBRARY)
        poll("the name typed over the one offered",
             lambda: any(e.text() == LIBRARY for e in self.ui.all(dialog, "text")), 5, interval=0.2)
        self.desk.key("Return")
        self.gone("新建信息库")
        self.ui.wait_find(LEDGER, "table cell", LIBRARY)
        self.tab_to(LEDGER, "table", "信息库列表")
        self.desk.key("Return")
        self.gone(LEDGER)
        self.tree_item(LIBRARY)
        self.desk.screenshot("library")

    def add_folder(self):
        self.click(self.tree_item(LIBRARY))
        self.desk.key("ctrl+f")
        self.answer_input("Morv 提示", "请输入文件夹名称", FOLDER)
        self.tree_item(FOLDER)

    def import_document(self, source):
        self.click(self.tree_item(FOLDER))
        self.desk.key("ctrl+w")
        dialog = poll("the file dialog", self.file_dialog, 20, interval=0.2)
        self.desk.wait_active_other_than(self.main_window().name)
        self.type_into(dialog, source)
        self.desk.key("Return")
        poll("the file dialog to close", lambda: self.file_dialog() is None, 20, interval=0.2)
        self.tree_item(IMPORTED)
        self.desk.screenshot("imported")

    def file_dialog(self):
        """The showing dialog: nothing else is open while a command asks for a file."""
        app = self.ui.application()
        for child in app.children() if app else []:
            if child.role == "dialog" and child.showing():
                return child
        return None

    def blank_excel(self):
        self.menu("节点管理(N)", "新建空文档", "新增空 Excel 文档")
        self.answer_input("Morv 提示", "请输入要新增的Excel文档名称", SHEET)
        self.tree_item(SHEET)

    def rename(self):
        self.click(self.tree_item(SHEET))
        self.tool_button("修改节点名称")
        self.answer_input("更名", "新名称", RENAMED)
        self.tree_item(RENAMED)
        self.desk.screenshot("renamed")

    def save(self):
        self.desk.key("ctrl+s")
        time.sleep(0.5)

    def saves_from_outside(self):
        """Saves the imported document as another program would, each way in turn, and
        waits for each save to be a version; returns the content last saved. The
        library file is saved already: varnel-tool reads the document from it."""
        data = os.path.join(self.appdir, DATA)
        path = os.path.join(data, LIBRARY, IMPORTED + "_1.doc")
        content = b""
        for way, save in SAVES:
            content = ("saved %s " % way).encode() + os.urandom(64)
            save(path, content)
            digest = hashlib.sha256(content).hexdigest()
            # A bound so that a missed save fails the run instead of hanging it.
            poll("the save %s to be a version" % way,
                 lambda: digest in version_hashes(self.appdir, os.path.join(data, LIBRARY + ".xxk"), 1), 60,
                 interval=0.5)
        return content

    def close_library(self):
        """数据管理 → 关闭信息库 by its keys: the tree goes, the main window stays."""
        self.desk.focus(self.main_window().name)
        self.desk.key("alt+m")
        time.sleep(0.3)
        self.desk.key("c")
        poll("the library to close",
             lambda: self.ui.find(self.main_window(), "tree", "可直接拖拉文件夹或者文档！") is None, 20, interval=0.2)
        self.desk.screenshot("closed")

    def exit(self):
        self.desk.focus(self.main_window().name)
        self.desk.key("ctrl+q")
        self.ended()

    def ended(self):
        poll("Varnel to end", lambda: self.program.poll() is not None, 30, interval=0.2)
        if self.program.returncode != 0:
            raise Failure("Varnel ended with %d" % self.program.returncode)

    def another_library_later(self):
        """A later Varnel lists the library, creates another and quits from the ledger."""
        self.start()
        self.window(LEDGER, timeout=30)
        self.ui.wait_find(LEDGER, "table cell", LIBRARY)
        self.create_in_ledger(SECOND)
        self.click(self.ui.wait_find(LEDGER, "push button", "退出系统"))
        self.ended()


def renamed_over(path, content):
    temp = os.path.join(os.path.dirname(path), "lu%d.tmp" % os.getpid())
    with open(temp, "wb") as f:
        f.write(content)
    os.replace(temp, path)


def in_place(path, content):
    with open(path, "r+b") as f:
        f.truncate()
        f.write(content)


def beside_a_lock_file(path, content):
    """In place in two writes a moment apart, while LibreOffice's lock file is there."""
    lock = os.path.join(os.path.dirname(path), ".~lock.%s#" % os.path.basename(path))
    with open(lock, "w") as f:
        f.write("e2e,host")
    with open(path, "r+b") as f:
        f.truncate()
        f.write(content[:10])
        f.flush()
        time.sleep(0.3)
        f.write(content[10:])
    time.sleep(0.3)
    os.remove(lock)


SAVES = [("as a temporary file renamed over it", renamed_over), ("in place", in_place),
         ("in place beside a lock file", beside_a_lock_file)]


def version_hashes(appdir, library, document):
    """The content hashes of the document's versions, as varnel-tool lists them."""
    tool = os.path.join(appdir, "varnel-tool")
    result = subprocess.run([tool, "versions", library, str(document)], capture_output=True, timeout=30)
    if result.returncode != 0:
        raise Failure("varnel-tool versions failed: %s" % result.stderr.decode(errors="replace"))
    return [json.loads(line)["sha256"] for line in result.stdout.decode().splitlines()]


def dump(appdir, path):
    tool = os.path.join(appdir, "varnel-tool")
    result = subprocess.run([tool, "dump", path], capture_output=True, timeout=30)
    if result.returncode != 0:
        raise Failure("varnel-tool dump %s failed: %s" % (path, result.stderr.decode(errors="replace")))
    return json.loads(result.stdout.decode())


def check_files(appdir, saved, blank):
    data = os.path.join(appdir, DATA)
    expected = {
        os.path.join(data, "XxkList.mrv"): None,
        os.path.join(data, LIBRARY + ".xxk"): None,
        os.path.join(data, LIBRARY, IMPORTED + "_1.doc"): saved,
        os.path.join(data, LIBRARY, RENAMED + "_2.xls"): open(blank, "rb").read(),
    }
    for path, content in expected.items():
        if not os.path.isfile(path):
            raise Failure("missing after the run: %s" % path)
        if content is not None and open(path, "rb").read() != content:
            raise Failure("%s does not hold what it should" % path)
    left = sorted(os.listdir(os.path.join(data, LIBRARY)))
    # Beside the documents, only their history, which Varnel keeps as it runs.
    if left != sorted([".版本", IMPORTED + "_1.doc", RENAMED + "_2.xls"]):
        raise Failure("the library folder holds %r" % left)
    if not os.path.isfile(os.path.join(data, LIBRARY, ".版本", "index.json")):
        raise Failure("Varnel kept no history of the documents")


def nodes(listing):
    """The tree of a dumped list as (name, kind, id, children) tuples."""
    if listing is None:
        return None
    return [(e["fields"]["Mc"], e["fields"]["NodeStyle"], e["fields"]["ID"], nodes(e["fields"]["ChildList"]))
            for e in listing["elements"]]


def check_library(appdir, started):
    data = os.path.join(appdir, DATA)
    library = dump(appdir, os.path.join(data, LIBRARY + ".xxk"))["list"]
    expected = [(FOLDER, "DtFolder", 0, [(IMPORTED, "DtDoc", 1, None), (RENAMED, "DtXls", 2, None)])]
    if nodes(library) != expected:
        raise Failure("the library file holds %r, not %r" % (nodes(library), expected))
    if library["att"]["fields"]["ID"] != 3:
        raise Failure("the library's id counter is %r, not 3" % library["att"]["fields"]["ID"])
    catalogue = dump(appdir, os.path.join(data, "XxkList.mrv"))["list"]
    entries = [e["fields"] for e in catalogue["elements"]]
    if [e["Mc"] for e in entries] != [SECOND, LIBRARY]:
        raise Failure("the catalogue lists %r" % entries)
    # CreDate counts days from 1899-12-30, local time.
    days = (started - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    if not days - 0.001 <= entries[1]["CreDate"] <= days + 0.01:
        raise Failure("the library was entered at day %r, the run started at day %r" % (entries[1]["CreDate"], days))
    if not os.path.isfile(os.path.join(data, SECOND + ".xxk")):
        raise Failure("the second library's file is missing")
    if os.path.exists(os.path.join(appdir, "Varnel.lock")):
        raise Failure("the application folder is still locked after every Varnel ended")
    if catalogue["att"]["fields"]["PassWord"] != "":
        raise Failure("the catalogue holds a login password")


def check_desktop_entry(appdir):
    """The desktop entry starts this folder's Varnel and shows this folder's icon."""
    entry = {}
    with open(os.path.join(appdir, "pellico.desktop"), encoding="utf-8") as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    program = entry.get("Exec", "").strip('"')
    if os.path.realpath(program) != os.path.realpath(os.path.join(appdir, "Varnel")):
        raise Failure("the desktop entry starts %r" % entry.get("Exec"))
    if not os.path.isfile(entry.get("Icon", "")):
        raise Failure("the desktop entry's icon %r is missing" % entry.get("Icon"))


def main():
    folders = script_folders(__doc__)
    if not folders:
        return 1
    built, workdir = folders
    check_desktop_entry(built)
    appdir = os.path.join(workdir, "Pellico")
    shutil.copytree(built, appdir, symlinks=True)
    source = os.path.join(workdir, IMPORTED + ".doc")
    with open(source, "wb") as f:
        f.write(b"\xd0\xcf\x11\xe0 a document to import " + os.urandom(64))
    blank = os.path.join(appdir, "SysFile", "Blank.xls")

    def overall_timeout(signum, frame):
        raise Failure("the whole run took longer than %d s" % OVERALL_SECONDS)
    signal.signal(signal.SIGALRM, overall_timeout)
    signal.alarm(OVERALL_SECONDS)

    started, started_at = time.monotonic(), datetime.datetime.now()
    with XDesktop(workdir) as desk:
        run = Run(desk, appdir)
        try:
            run.start()
            run.ledger_at_start()
            run.second_start_ends()
            run.new_library()
            run.add_folder()
            run.import_document(source)
            run.blank_excel()
            run.rename()
            run.save()
            saved = run.saves_from_outside()
            run.close_library()
            run.exit()
            run.another_library_later()
        except BaseException:
            desk.screenshot("failure")
            raise
    signal.alarm(0)
    check_files(appdir, saved, blank)
    check_library(appdir, started_at)
    print("end to end: passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    run_script(main, "end to end")
