"""Real Syncthing instances for the tests and for trying things by hand: each with a
home of its own (keys made by `syncthing generate`, a config.xml written here), on
127.0.0.1 only, with every way of reaching other machines off (global and local
discovery, relays, NAT traversal, STUN, usage and crash reports, upgrades), and
driven through its REST API. Every wait has a deadline. A Syncthing started here
ends with the process that started it, even one that is killed.

    with SyncPair(workdir, [path_a, path_b]) as pair:
        pair.wait_in_sync()
        pair.disconnect(); ...change both sides...; pair.scan(); pair.reconnect()

By hand: `python3 syncthing.py WORKDIR FOLDER_A FOLDER_B` shares the two folders
and prints each instance's address and API key until Ctrl-C.
"""

import ctypes
import hashlib
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request
from xml.sax.saxutils import escape, quoteattr

from xdesktop import Failure, poll

FOLDER_ID = "pellico"
CONFLICT_MARK = ".sync-conflict-"
# What Syncthing keeps in a shared folder for itself: the folder's marker and the
# temporary files of a pull under way.
OWN_NAMES = (".stfolder", ".stignore", ".stversions")


def program():
    return shutil.which("syncthing")


def version():
    result = subprocess.run([program(), "--version"], capture_output=True, text=True, timeout=30)
    return result.stdout.strip()


def free_ports(count):
    """Ports on 127.0.0.1 that nothing listens on now, all different."""
    sockets = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            sockets.append(s)
        return [s.getsockname()[1] for s in sockets]
    finally:
        for s in sockets:
            s.close()


def _end_with_parent():
    """In the child before exec: SIGTERM when the process that started it ends."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _is_own(name):
    return name in OWN_NAMES or (name.startswith((".syncthing.", "~syncthing~")) and name.endswith(".tmp"))


def tree(root):
    """Every file below root as {relative path: sha256}, every folder as {path/: None},
    without what Syncthing keeps there for itself."""
    found = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not _is_own(d))
        rel = os.path.relpath(folder, root)
        if rel != ".":
            found[rel + "/"] = None
        for name in files:
            if _is_own(name):
                continue
            path = os.path.join(folder, name)
            if os.path.islink(path):
                found[os.path.relpath(path, root)] = "-> " + os.readlink(path)
                continue
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return found


def conflict_copies(root):
    """The conflict copies below root, as paths relative to it."""
    return sorted(p for p in tree(root) if CONFLICT_MARK in os.path.basename(p.rstrip("/")))


class Syncthing:
    """One instance: its home, its two ports and, once started, its process."""

    def __init__(self, home, name):
        self.home = home
        self.name = name
        self.gui_port, self.listen_port = free_ports(2)
        self.api_key = secrets.token_urlsafe(24)
        self.device_id = None
        self.process = None
        self.log_path = os.path.join(home, "syncthing.log")
        # Requests never go through a proxy the environment names.
        self._opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    @property
    def address(self):
        return "tcp://127.0.0.1:%d" % self.listen_port

    def generate(self):
        """Makes the keys (and so the device id) in the home."""
        os.makedirs(self.home, exist_ok=True)
        result = subprocess.run([program(), "generate", "--home=" + self.home, "--no-default-folder",
                                 "--skip-port-probing"], env=self._environment(), capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0:
            raise Failure("syncthing generate failed: %s" % result.stderr.strip())
        result = subprocess.run([program(), "serve", "--home=" + self.home, "--device-id"],
                                env=self._environment(), capture_output=True, text=True, timeout=60)
        device = result.stdout.strip()
        if result.returncode != 0 or len(device.replace("-", "")) != 56:
            raise Failure("syncthing --device-id gave %r: %s" % (device, result.stderr.strip()))
        self.device_id = device

    def write_config(self, folders, peers, rescan_seconds=2, dials=True):
        """Writes config.xml anew. folders: (id, path) shared with every peer;
        peers: the other instances, which this one dials when dials, else only
        waits for (without discovery it knows no address of theirs). The folders'
        markers are made here, as Syncthing makes them for a folder added through
        its interface."""
        devices = [self] + list(peers)
        out = ['<configuration version="36">']
        for folder_id, path in folders:
            os.makedirs(os.path.join(path, ".stfolder"), exist_ok=True)
            out.append('  <folder id=%s label=%s path=%s type="sendreceive" rescanIntervalS="%d" '
                       'fsWatcherEnabled="false" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">'
                       % (quoteattr(folder_id), quoteattr(folder_id), quoteattr(path), rescan_seconds))
            out.append('    <filesystemType>basic</filesystemType>')
            for device in devices:
                out.append('    <device id=%s introducedBy=""></device>' % quoteattr(device.device_id))
            out.append('    <minDiskFree unit="%">0</minDiskFree>')
            out.append('    <pullerPauseS>1</pullerPauseS>')
            out.append('    <maxConflicts>-1</maxConflicts>')
            out.append('    <paused>false</paused>')
            out.append('    <markerName>.stfolder</markerName>')
            out.append('  </folder>')
        for device in devices:
            address = device.address if dials and device is not self else "dynamic"
            out.append('  <device id=%s name=%s compression="metadata" introducer="false" '
                       'skipIntroductionRemovals="false" introducedBy="">'
                       % (quoteattr(device.device_id), quoteattr(device.name)))
            out.append('    <address>%s</address>' % escape(address))
            out.append('    <paused>false</paused>')
            out.append('    <autoAcceptFolders>false</autoAcceptFolders>')
            out.append('  </device>')
        out.append('  <gui enabled="true" tls="false" debugging="false">')
        out.append('    <address>127.0.0.1:%d</address>' % self.gui_port)
        out.append('    <apikey>%s</apikey>' % escape(self.api_key))
        out.append('    <theme>default</theme>')
        out.append('  </gui>')
        options = {
            "listenAddress": self.address,
            "globalAnnounceServer": "",
            "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false",
            "relaysEnabled": "false",
            "natEnabled": "false",
            "stunKeepaliveStartS": "0",
            "stunServer": "",
            "announceLANAddresses": "false",
            "reconnectionIntervalS": "1",
            "startBrowser": "false",
            "urAccepted": "-1",
            "urSeen": "3",
            "urURL": "",
            "autoUpgradeIntervalH": "0",
            "releasesURL": "",
            "crashReportingEnabled": "false",
            "crashReportingURL": "",
            "restartOnWakeup": "false",
            "setLowPriority": "false",
            "progressUpdateIntervalS": "1",
        }
        out.append('  <options>')
        for key, value in options.items():
            out.append('    <%s>%s</%s>' % (key, escape(value), key))
        out.append('    <minHomeDiskFree unit="%">0</minHomeDiskFree>')
        out.append('  </options>')
        out.append('</configuration>')
        with open(os.path.join(self.home, "config.xml"), "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")

    def _environment(self):
        env = {k: v for k, v in os.environ.items() if not k.lower().endswith("_proxy")}
        env.update(HOME=self.home, STNODEFAULTFOLDER="1", STNOUPGRADE="1", STNORESTART="1")
        return env

    def start(self, timeout=60):
        """Starts Syncthing and waits until its REST API answers."""
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen(
            [program(), "serve", "--home=" + self.home, "--no-browser", "--no-restart", "--no-upgrade",
             "--logflags=3"],
            env=self._environment(), stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=_end_with_parent)
        log.close()

        def answers():
            if self.process.poll() is not None:
                raise Failure("syncthing %s ended with %d at its start; its log: %s\n%s"
                                  % (self.name, self.process.returncode, self.log_path, self.log_tail()))
            try:
                return self.get("/rest/system/ping").get("ping") == "pong"
            except (OSError, Failure):
                return False
        poll("syncthing %s to answer" % self.name, answers, timeout)
        if self.get("/rest/system/status").get("myID") != self.device_id:
            raise Failure("syncthing %s answers with another device id" % self.name)

    def stop(self, timeout=20):
        """Asks Syncthing to end; ends its process group when it does not."""
        if self.process is None or self.process.poll() is not None:
            return
        try:
            self.post("/rest/system/shutdown", timeout=5)
        except (OSError, Failure):
            pass
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(self.process.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    self.process.wait(5)
                    break
                except subprocess.TimeoutExpired:
                    continue

    def log_tail(self, lines=30):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    # The REST API.

    def _request(self, method, path, params=None, body=None, timeout=30):
        url = "http://127.0.0.1:%d%s" % (self.gui_port, path)
        if params:
            url += "?" + urllib.parse.urlencode(params)
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(url, data=data, method=method, headers={"X-API-Key": self.api_key})
        if data is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with self._opener.open(request, timeout=timeout) as response:
                text = response.read().decode()
        except urllib.error.HTTPError as error:
            raise Failure("%s %s on syncthing %s: %d %s" % (method, path, self.name, error.code,
                                                                  error.read().decode(errors="replace").strip()))
        return json.loads(text) if text.strip() else None

    def get(self, path, timeout=30, **params):
        return self._request("GET", path, params, timeout=timeout)

    def post(self, path, timeout=30, **params):
        return self._request("POST", path, params, body=None, timeout=timeout)

    def pause(self, device):
        self.post("/rest/system/pause", device=device.device_id)

    def resume(self, device):
        self.post("/rest/system/resume", device=device.device_id)

    def connected(self, device):
        connection = self.get("/rest/system/connections")["connections"].get(device.device_id, {})
        return bool(connection.get("connected"))

    def scan(self, folder=FOLDER_ID, timeout=60):
        """Scans the folder now; returns when the scan is done."""
        self.post("/rest/db/scan", timeout=timeout, folder=folder)

    def status(self, folder=FOLDER_ID):
        return self.get("/rest/db/status", folder=folder)

    def completion(self, device, folder=FOLDER_ID):
        return self.get("/rest/db/completion", folder=folder, device=device.device_id)

    def errors(self, folder=FOLDER_ID):
        return self.get("/rest/folder/errors", folder=folder).get("errors") or []

    def settled_with(self, peer, folder=FOLDER_ID):
        """Connected to peer, idle, needing nothing, and knowing that peer needs
        nothing either."""
        if not self.connected(peer):
            return False
        status = self.status(folder)
        if status.get("state") != "idle" or status.get("needTotalItems", 1) != 0 or status.get("pullErrors"):
            return False
        remote = self.completion(peer, folder)
        return remote.get("completion") == 100 and remote.get("needItems", 1) == 0 \
            and remote.get("needDeletes", 1) == 0


class SyncPair:
    """Two instances that share one folder each (paths[0] on the first, paths[1] on
    the second) as the same Syncthing folder."""

    def __init__(self, workdir, paths, rescan_seconds=2, folder=FOLDER_ID):
        self.paths = [os.path.abspath(p) for p in paths]
        self.folder = folder
        self.sides = [Syncthing(os.path.join(workdir, "syncthing-" + n), n) for n in ("a", "b")]
        for side in self.sides:
            side.generate()
        a, b = self.sides
        # Only the first dials: when both dial at once, as both do the moment they
        # are resumed, Syncthing 1.19 can stall both connections until its 20 s
        # handshake timeout.
        a.write_config([(folder, self.paths[0])], [b], rescan_seconds, dials=True)
        b.write_config([(folder, self.paths[1])], [a], rescan_seconds, dials=False)

    def __enter__(self):
        try:
            # The one that waits first, so that the other's first dial finds it.
            for side in reversed(self.sides):
                side.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        for side in self.sides:
            side.stop()

    def connected(self):
        a, b = self.sides
        return a.connected(b) and b.connected(a)

    def wait_connected(self, timeout=60):
        poll("the two syncthings to connect", self.connected, timeout)

    def in_sync(self):
        """Both settled with each other and the two folders hold the same files."""
        a, b = self.sides
        if not (a.settled_with(b, self.folder) and b.settled_with(a, self.folder)):
            return False
        return tree(self.paths[0]) == tree(self.paths[1])

    def wait_in_sync(self, timeout=90):
        try:
            poll("the two folders to be in sync", self.in_sync, timeout, interval=0.5)
        except Failure as failure:
            raise Failure("%s\n%s" % (failure, self.describe()))

    def disconnect(self, timeout=30):
        """Each side pauses the other, as two machines without a network between them."""
        a, b = self.sides
        a.pause(b)
        b.pause(a)
        poll("the two syncthings to disconnect", lambda: not a.connected(b) and not b.connected(a), timeout)

    def reconnect(self):
        """Resumes each side's pause of the other: the side that waits first, so that
        the first dial of the other is taken."""
        a, b = self.sides
        b.resume(a)
        a.resume(b)

    def scan(self):
        for side in self.sides:
            side.scan(self.folder)

    def describe(self):
        """What each side says of itself and how the folders differ, for a failure."""
        lines = []
        for side, peer, path in zip(self.sides, reversed(self.sides), self.paths):
            try:
                status = side.status(self.folder)
                lines.append("%s: connected %s, state %s, need %s, pull errors %s, errors %s, peer completion %s"
                             % (side.name, side.connected(peer), status.get("state"), status.get("needTotalItems"),
                                status.get("pullErrors"), side.errors(self.folder),
                                side.completion(peer, self.folder).get("completion")))
            except (OSError, Failure) as error:
                lines.append("%s: no answer (%s)" % (side.name, error))
        one, other = tree(self.paths[0]), tree(self.paths[1])
        for path in sorted(set(one) | set(other)):
            if one.get(path, "absent") != other.get(path, "absent"):
                lines.append("differs: %s (a %s, b %s)" % (path, "has it" if path in one else "absent",
                                                            "has it" if path in other else "absent"))
        return "\n".join(lines)


def main(argv):
    """By hand: two instances sharing FOLDER_A and FOLDER_B, kept until Ctrl-C."""
    if len(argv) != 4 or program() is None:
        print("usage: syncthing.py WORKDIR FOLDER_A FOLDER_B (needs syncthing installed)")
        return 2
    workdir, one, other = (os.path.abspath(p) for p in argv[1:])
    os.makedirs(workdir, exist_ok=True)
    with SyncPair(workdir, [one, other]) as pair:
        for side, path in zip(pair.sides, pair.paths):
            print("%s: %s on http://127.0.0.1:%d (X-API-Key: %s), log %s"
                  % (side.name, path, side.gui_port, side.api_key, side.log_path))
        pair.wait_in_sync(timeout=600)
        print("in sync; Ctrl-C ends both")
        try:
            while all(side.process.poll() is None for side in pair.sides):
                time.sleep(1)
        except KeyboardInterrupt:
            signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second one would cut the stop short
    return 0


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv))
