"""A private X desktop for driving a real program: Xvfb with openbox as window
manager, and the keyboard and mouse through xdotool. Every wait polls with a
deadline, so nothing here can hang; whatever was started is stopped on exit."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time


class Failure(Exception):
    """A step of the run did not come about."""


REQUIRED_TOOLS = ("Xvfb", "openbox", "dbus-daemon", "xdotool", "xmodmap", "xprop", "import")


def missing_tools():
    return [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]


def poll(what, condition, timeout, interval=0.1):
    """Calls condition until it gives something true and returns that; fails
    with what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def script_folders(usage):
    """The two folders a test script is given (made absolute), with the tools it
    needs there and its work folder made anew; None, after saying why, when not."""
    if len(sys.argv) != 3:
        print(usage)
        return None
    given, workdir = (os.path.abspath(a) for a in sys.argv[1:])
    missing = missing_tools()
    if missing:
        print("missing programs: %s (scripts/setup.sh installs them)" % ", ".join(missing))
        return None
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    return given, workdir


def run_script(main, label):
    """Runs a test script's main and ends the process with its exit code; a Failure
    is printed under the label and ends it with 1."""
    try:
        sys.exit(main())
    except Failure as failure:
        print("%s: FAILED: %s" % (label, failure))
        sys.exit(1)


class XDesktop:
    def __init__(self, workdir, width=1280, height=1024):
        self.workdir = workdir
        self.size = "%dx%dx24" % (width, height)
        self.processes = []
        self.env = None
        self.shots = 0
        self.bound = {}  # characters given keys of their own, and their key codes

    # Starting and stopping.

    def __enter__(self):
        try:
            self._start_server()
            self._start_session_bus()
            self._start_window_manager()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _start_server(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(server)
        os.close(write_end)
        # Xvfb writes its display number and a newline once it accepts connections;
        # the pipe stays open until the whole line is in, or Xvfb fails writing it.
        line, deadline = b"", time.monotonic() + 20
        while not line.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            chunk = os.read(read_end, 32) if ready else b""
            if ready and not chunk:
                break
            line += chunk
        os.close(read_end)
        number = line.decode().strip()
        if not number.isdigit():
            raise Failure("Xvfb did not start (see xvfb.log)")
        home = os.path.join(self.workdir, "home")
        runtime = os.path.join(self.workdir, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "SESSION_MANAGER",
                     "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"):
            self.env.pop(name, None)
        self.env.update({
            "DISPLAY": ":" + number,
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })

    def _start_session_bus(self):
        # The session bus carries the accessibility bus, which the bus starts on demand.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(bus)
        ready, _, _ = select.select([bus.stdout], [], [], 20)
        address = bus.stdout.readline().decode().strip() if ready else ""
        if not address:
            raise Failure("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def _start_window_manager(self):
        log = open(os.path.join(self.workdir, "openbox.log"), "wb")
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True))
        poll("openbox to manage the screen",
             lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 20)

    def start(self, argv, log_name, cwd, env=None):
        """Starts a program on this desktop (in the desktop's environment unless env
        is given); it is stopped with the desktop."""
        log = open(os.path.join(self.workdir, log_name), "wb")
        process = subprocess.Popen(argv, env=env or self.env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        self.processes.insert(0, process)  # stopped before the server
        return process

    def stop(self):
        # Each process leads its own group, which also holds what it started
        # (the accessibility bus under the session bus, for one).
        for process in self.processes:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    pass
        self.processes = []

    # Commands.

    def run(self, argv, check=True, timeout=10):
        result = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(argv), result.stderr.decode(errors="replace").strip()))
        return result.stdout.decode(errors="replace")

    def xdotool(self, *args, check=True):
        return self.run(["xdotool"] + [str(a) for a in args], check=check)

    # Windows.

    def windows(self, name):
        """Visible windows of exactly that name."""
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name), check=False)
        return [wid for wid in out.split() if self.window_name(wid) == name]

    def window_name(self, wid):
        return self.xdotool("getwindowname", wid, check=False).strip()

    def active_window(self):
        return self.xdotool("getactivewindow", check=False).strip()

    def focus(self, name, timeout=15):
        """Waits until the window of that name is the active one, asking the window
        manager to activate it while it is not."""
        def active():
            if self.window_name(self.active_window()) == name:
                return True
            for wid in self.windows(name):
                self.xdotool("windowactivate", wid, check=False)
            return False
        poll("the window %r to become active" % name, active, timeout, interval=0.3)
        time.sleep(0.2)  # let the program give the focus to its control

    def wait_active_other_than(self, name, timeout=15):
        """Waits until some window other than the named one is active (a dialog
        without a title of its own, for one) and returns its name."""
        def other():
            current = self.window_name(self.active_window())
            return current if current and current != name else None
        found = poll("another window than %r to become active" % name, other, timeout, interval=0.2)
        time.sleep(0.2)
        return found

    # Keyboard.

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.12)

    def type(self, text):
        self._bind_keys(text)
        self.xdotool("type", "--clearmodifiers", "--delay", "40", text)
        time.sleep(0.2)

    def _bind_keys(self, text):
        # xdotool types a character missing from the keyboard map by mapping it to a
        # spare key for that one key press, and a program that reads the changed map
        # late loses the character. Characters beyond ASCII therefore get keys of
        # their own first (the top key codes, unused by any real keyboard here).
        new = sorted(set(c for c in text if ord(c) > 127 and c not in self.bound))
        if not new:
            return
        args = []
        for c in new:
            self.bound[c] = 255 - len(self.bound)
            if self.bound[c] < 200:
                raise Failure("too many different characters to type")
            args += ["-e", "keycode %d = U%04X" % (self.bound[c], ord(c))]
        self.run(["xmodmap"] + args)
        time.sleep(0.5)  # the program takes up the new map

    # Pictures.

    def screenshot(self, label):
        self.shots += 1
        path = os.path.join(self.workdir, "%02d-%s.png" % (self.shots, label))
        self.run(["import", "-window", "root", path], check=False, timeout=20)
        return path
