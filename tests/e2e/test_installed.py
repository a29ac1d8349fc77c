#!/usr/bin/python3
"""The installed program: `cmake --install` into a temporary prefix, then the
program started once as the desktop starts it, through the installed desktop
entry's Exec line on the search path. The installed files must be where a Linux
desktop looks for them; the program must open on the ledger and keep its data in
$XDG_DATA_HOME/Pellico, writing nothing below the prefix.

usage: test_installed.py BUILDDIR WORKDIR"""

import configparser
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from xdesktop import Failure, XDesktop, poll, run_script, script_folders  # noqa: E402

LEDGER = "信息库台帐"
INSTALLED = (
    "bin/pellico", "bin/varnel-tool", "lib/pellico/Varnel", "lib/pellico/Update", "lib/pellico/varnel-tool",
    "share/applications/pellico.desktop", "share/icons/hicolor/48x48/apps/pellico.png",
    "share/icons/hicolor/scalable/apps/pellico.svg", "share/pellico/help/index.html",
    "share/pellico/SysFile/Blank.doc", "share/pellico/SysFile/Blank.xls", "share/pellico/Pirel.ini",
)
DATA_LAYOUT = ("信息库文件", "信息库备份", "信息库定时备份", "导出文档", "SysFile/Blank.doc", "Pirel.ini")


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root) for f in names)


def install(build, prefix):
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True, timeout=120)
    missing = [p for p in INSTALLED if not os.path.exists(os.path.join(prefix, p))]
    if missing:
        raise Failure("not installed: %s" % ", ".join(missing))
    if os.path.realpath(os.path.join(prefix, "bin/pellico")) != os.path.join(prefix, "lib/pellico/Varnel"):
        raise Failure("bin/pellico does not lead to the installed Varnel")
    entry = os.path.join(prefix, "share/applications/pellico.desktop")
    subprocess.run(["desktop-file-validate", entry], check=True, timeout=30)
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry, encoding="utf-8")
    return parser["Desktop Entry"]["Exec"].split()


def main():
    folders = script_folders(__doc__)
    if not folders:
        return 1
    build, workdir = folders
    prefix, data_home = os.path.join(workdir, "prefix"), os.path.join(workdir, "data")
    command = install(build, prefix)
    before = files_below(prefix)
    program = shutil.which(command[0], path=os.path.join(prefix, "bin"))
    if not program:
        raise Failure("the desktop entry's Exec %r is not on the installed search path" % command[0])

    with XDesktop(workdir) as desk:
        env = dict(desk.env, XDG_DATA_HOME=data_home, PATH=os.path.join(prefix, "bin") + ":" + os.environ["PATH"])
        started = desk.start([program] + command[1:], "installed.log", cwd="/", env=env)
        try:
            poll("the ledger of the installed program", lambda: desk.windows(LEDGER), 30)
            desk.screenshot("installed")
        except BaseException:
            desk.screenshot("failure")
            raise
        if started.poll() is not None:
            raise Failure("the installed program ended with %d" % started.returncode)

    data = os.path.join(data_home, "Pellico")
    missing = [p for p in DATA_LAYOUT if not os.path.exists(os.path.join(data, p))]
    if missing:
        raise Failure("the data folder %s lacks %s" % (data, ", ".join(missing)))
    if files_below(prefix) != before:
        raise Failure("the program wrote below its prefix: %r" % sorted(set(files_below(prefix)) - set(before)))
    print("installed: passed")
    return 0


if __name__ == "__main__":
    run_script(main, "installed")
