"""One cell's world: its own Xvfb display, its own vemro-modsim on its own pseudo-terminal, its own copy
of the program's folder, and the ways a person (and a judge outside the program) meets them: X input,
window titles, screenshots, the simulator's transcript, the files on disk and the process's exit."""

import atexit
import contextlib
import ctypes
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from processes import start_time  # noqa: E402

# The longest a start of the program may take before its main window is there: only a hang guard, well
# inside ctest's time-out of a cell.
START_LIMIT = 120

# How long Xvfb may take to end when asked to before it is killed.
XVFB_END_LIMIT = 10

# Twips per pixel at the 96 dpi that Xvfb reports.
TWIPS = 15

MAIN_TITLE = "Vemro Control"
DIALOG_TITLES = {
    "heater": "Heizungseinstellungen",
    "controller": "Reglereinstellungen",
    "storage": "Speichereinstellungen",
    "settings": "Einstellungen",
    "chart": "Temperaturverlauf",
}

RX_MESSAGE = re.compile(r"^[12]: [a-z]+( \?| [0-9A-Za-z.,+-]+)?$")
TX_MESSAGE = re.compile(r"^[^\\]*\\r$")
TRANSCRIPT_LINE = re.compile(r"^(\d+\.\d{3}) (RX|TX|CTL|NOTE|FLOOD) ?(.*)$")
LOG_HEADER = "Raumtemperatur;Brennertemperatur;Kesseltemperatur"
LOG_ROW = re.compile(r"^-?\d+([.,]\d+)?;-?\d+([.,]\d+)?;-?\d+([.,]\d+)?$")

# The settings that run.sh starts the program with (COM1 at the simulator's link beside the program),
# each cell with its own interval and the log on.
SETTINGS_SEED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "config", "Einstellungen.ini")
# The only keys the program writes back when it ends.
WRITTEN_KEYS = ("COMPort", "AkInterval", "Logging")


def cell_settings(interval):
    """The seed's lines, CR LF ended, with the interval and logging set."""
    values = {"AkInterval": str(interval), "Logging": "True"}
    lines = []
    for line in open(SETTINGS_SEED, encoding="cp1252").read().splitlines():
        key = line.partition("=")[0]
        lines.append(f"{key}={values[key]}" if key in values else line)
    return "".join(line + "\r\n" for line in lines).encode("cp1252")


# What the rig started and has not stopped yet, to be stopped when the driver is told to end.
_LIVE = set()
_PR_SET_PDEATHSIG = 1
_LIBC = ctypes.CDLL(None, use_errno=True)
# Lists what a cell's folder holds of the processes started in it, so that a later run of the cell
# finds them: "<pid> <start time>" a line.
PROCESS_LIST = "processes"


def _ends_with_driver(driver):
    """The step after fork, before exec: the child is killed with SIGKILL when the thread that started
    it ends (the driver's main thread, so with the driver); a driver that ended before that took hold
    is no longer the parent, and the child ends at once."""
    def step():
        if _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0 or os.getppid() != driver:
            os._exit(127)
    return step


def end_earlier_run(folder):
    """Kills what an earlier run of the cell in `folder` left running, by the cell's list of processes
    (a pid counts only while it has the start time listed, so a reused pid is left alone), and waits
    until it is gone: no program of an earlier run polls this run's simulator on the same link path."""
    try:
        lines = open(os.path.join(folder, PROCESS_LIST)).read().split("\n")
    except OSError:
        return
    left = []
    for line in lines:
        pid, _, started = line.partition(" ")
        if pid.isdigit() and started and start_time(int(pid)) == started:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                continue
            left.append((int(pid), started))
    if left and not wait_until(lambda: all(start_time(pid) != started for pid, started in left), 30):
        raise CellFailure(f"processes of an earlier run of the cell are still running: {left}")


def end_on_signals():
    """SIGTERM, SIGINT and SIGHUP to the driver stop every rig it started before the driver ends."""
    def ending(signum, _frame):
        stop_all()
        os._exit(128 + signum)
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, ending)


def stop_all():
    for rig in list(_LIVE):
        rig.stop()


atexit.register(stop_all)


class CellFailure(Exception):
    """A check of the cell failed; the message says which and why."""


@contextlib.contextmanager
def judging(rig, failures):
    """Around a cell's steps on `rig`: a CellFailure ends them and is kept among `failures`, with a
    screenshot (failed.png); the rig is stopped on every path."""
    try:
        yield
    except CellFailure as e:
        rig.screenshot("failed.png")
        failures.append(str(e))
    finally:
        rig.stop()


class MomentMissed(Exception):
    """The action did not land at the moment the cell is about: the cell is run again."""


def wait_until(predicate, timeout, poll=0.03):
    """The predicate's first true value within `timeout` seconds, else None."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(poll)


def close_box(display, window):
    """What a window manager sends when the user clicks a window's close box: WM_DELETE_WINDOW, spoken
    in the X protocol itself, as no window manager runs on the cell's display."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(f"/tmp/.X11-unix/X{display}")
    try:
        sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = _read(sock, 8)
        if head[0] != 1:
            raise CellFailure("the X server refused the connection for the close box")
        _read(sock, struct.unpack("<H", head[6:8])[0] * 4)

        def atom(name):
            data = name.encode()
            pad = (4 - len(data) % 4) % 4
            sock.sendall(struct.pack("<BBHH2x", 16, 0, 2 + (len(data) + pad) // 4, len(data)) + data + b"\0" * pad)
            reply = _read(sock, 32)
            return struct.unpack("<I", reply[8:12])[0]

        protocols = atom("WM_PROTOCOLS")
        delete = atom("WM_DELETE_WINDOW")
        event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
        sock.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
        sock.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: its reply says the event has gone out
        while _read(sock, 32)[0] == 0:  # an error comes before the reply
            pass
    finally:
        sock.close()


def _read(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise CellFailure("the X server closed the connection")
        data += chunk
    return data


class Transcript:
    """The simulator's transcript, read as it grows: (seconds on this process's monotonic clock, kind, text)."""

    def __init__(self, path):
        self.path = path
        self.events = []
        self.raw = []
        self._offset = 0
        self._partial = ""
        self.clock = None  # seconds to add to a transcript time to get time.monotonic()

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return self.events
        self._offset += len(data)
        text = self._partial + data.decode("latin-1")
        lines = text.split("\n")
        self._partial = lines.pop()
        for line in lines:
            self.raw.append(line)
            m = TRANSCRIPT_LINE.match(line)
            if m:
                ms = float(m.group(1)) / 1000
                self.events.append(((ms + self.clock) if self.clock is not None else ms, m.group(2), m.group(3)))
        return self.events

    def find(self, start, kind, text=None, pattern=None):
        """Index of the first event from `start` of that kind (and text), or None."""
        for i in range(start, len(self.events)):
            _, k, t = self.events[i]
            if k == kind and (text is None or t == text) and (pattern is None or re.search(pattern, t)):
                return i
        return None

    def answer_of(self, index):
        """Index of the TX that answers the RX at `index` (the next TX before the next RX), or None."""
        for i in range(index + 1, len(self.events)):
            kind = self.events[i][1]
            if kind == "TX":
                return i
            if kind == "RX":
                return None
        return None

    def completed_cycles(self, start=0):
        """Indices of the answers that completed a polling cycle (the room temperature's)."""
        done = []
        for i in range(start, len(self.events)):
            if self.events[i][1:] == ("RX", "2: tempraum"):
                a = self.answer_of(i)
                if a is not None:
                    done.append(a)
        return done

    def malformed(self):
        """Transcript lines that are no well-formed message, record or note."""
        bad = []
        for line in self.raw:
            m = TRANSCRIPT_LINE.match(line)
            if not m:
                bad.append(line)
            elif m.group(2) == "RX" and not RX_MESSAGE.match(m.group(3)):
                bad.append(line)
            elif m.group(2) == "TX" and not TX_MESSAGE.match(m.group(3)):
                bad.append(line)
        if self._partial:
            bad.append(self._partial + " (no line end)")
        return bad


class Rig:
    """The processes of one cell and the user's hands and eyes on them."""

    def __init__(self, folder, program, modsim, interval, env=None, modsim_args=(), before_program=None,
                 wait_main=True, args=()):
        """`env` adds to the program's environment, `modsim_args` to the simulator's command line, `args`
        to the program's;
        `before_program(rig)` runs after the folder is laid and the simulator started, just before the
        program starts; without `wait_main` start() returns as soon as the program has been started."""
        self.extra_env = dict(env or {})
        self.modsim_args = list(modsim_args)
        self.args = list(args)
        self.before_program = before_program
        self.wait_main = wait_main
        self.folder = folder
        self.program = program
        self.modsim = modsim
        self.interval = interval
        self.bin = os.path.join(folder, "bin")
        self.settings_path = os.path.join(self.bin, "Einstellungen.ini")
        self.control = os.path.join(folder, "control")
        self.transcript = Transcript(os.path.join(folder, "transcript.txt"))
        self.xvfb = self.sim = self.proc = None
        self.display = None
        self.env = None
        self.main = None
        self._override = {}
        self.settings_before = b""

    # Start and end -------------------------------------------------------------------------------------

    def start(self):
        end_earlier_run(self.folder)
        if os.path.exists(self.folder):
            shutil.rmtree(self.folder)
        os.makedirs(self.bin)
        _LIVE.add(self)
        # The program keeps its settings and logs beside itself when run from a folder like the build's.
        target = os.path.join(self.bin, "vemro-control")
        try:
            os.link(self.program, target)
        except OSError:
            shutil.copy2(self.program, target)
        self.settings_before = cell_settings(self.interval)
        with open(self.settings_path, "wb") as f:
            f.write(self.settings_before)

        read_fd, write_fd = os.pipe()
        # -noreset: by default Xvfb resets when its last client leaves and refuses connections meanwhile,
        # so a program started just then (a restart, or any start after a stray client came and went)
        # could not open its display.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.folder, "xvfb.log"), "w"),
            start_new_session=True, preexec_fn=_ends_with_driver(os.getpid()))
        self._listed(self.xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as r:
            line = r.readline().strip()
        if not line.isdigit():
            raise CellFailure("Xvfb gave no display number")
        self.display = int(line)
        self.env = dict(os.environ, DISPLAY=f":{self.display}", QT_QPA_PLATFORM="xcb")
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORMTHEME"):
            self.env.pop(name, None)
        self.env.update(self.extra_env)

        self.sim = subprocess.Popen(
            [self.modsim, "--settings", self.settings_path, "--link", os.path.join(self.bin, "ttyVEMRO"),
             "--transcript", self.transcript.path, "--control", self.control, *self.modsim_args],
            stdout=open(os.path.join(self.folder, "modsim.out"), "w"), stderr=subprocess.STDOUT,
            start_new_session=True, preexec_fn=_ends_with_driver(os.getpid()))
        self._listed(self.sim)
        ready = wait_until(lambda: self.sim.poll() is not None or (
            os.path.exists(os.path.join(self.bin, "ttyVEMRO")) and os.path.exists(self.control)), START_LIMIT)
        if not ready or self.sim.poll() is not None:
            raise CellFailure("vemro-modsim did not start")
        self._sync_clock()
        if self.before_program:
            self.before_program(self)

        self.proc = subprocess.Popen([target, *self.args], cwd=self.folder, env=self.env,
                                     stdout=open(os.path.join(self.folder, "program.out"), "w"),
                                     stderr=subprocess.STDOUT, start_new_session=True,
                                     preexec_fn=_ends_with_driver(os.getpid()))
        self._listed(self.proc)
        if not self.wait_main:
            return
        # After the splash, the main window: the only one of its title and size. A loaded machine may take
        # long to start the program; the wait ends when the window is there or the program has ended.
        self.main = wait_until(lambda: self._find_main() or (not self.alive() and -1), START_LIMIT)
        if not self.main or self.main == -1:
            self.main = None
            state = "it is still running" if self.alive() else f"it ended with {self.proc.returncode}"
            try:
                said = open(os.path.join(self.folder, "program.out"), errors="replace").read().strip()
            except OSError:
                said = ""
            raise CellFailure(f"the main window did not appear ({state}; it said: {said[-300:] or 'nothing'})")

    def _listed(self, process):
        """Adds a process just started to the cell's list of processes."""
        started = start_time(process.pid)
        if started:
            with open(os.path.join(self.folder, PROCESS_LIST), "a") as f:
                f.write(f"{process.pid} {started}\n")

    def _sync_clock(self):
        """Ties the transcript's clock to this process's by a control command whose time both know."""
        before = time.monotonic()
        self.plant("late 0")
        after = time.monotonic()
        wait_until(lambda: self.transcript.read() is not None and self.transcript.find(0, "CTL", "late 0") is not None,
                   START_LIMIT)
        i = self.transcript.find(0, "CTL", "late 0")
        if i is None:
            raise CellFailure("the simulator's transcript shows no control command")
        ms = self.transcript.events[i][0]
        self.transcript.clock = (before + after) / 2 - ms
        self.transcript.events = [(t + self.transcript.clock, k, x) for t, k, x in self.transcript.events]

    def _find_main(self):
        for w in self.windows():
            if w["name"] == MAIN_TITLE and w["width"] > 800:
                return w["id"]
        return None

    def stop(self):
        """Kills the program and the simulator outright; Xvfb is asked to end first, so that it takes its
        lock file and socket away (another user's Xvfb could not), and killed when it does not."""
        for p in (self.proc, self.sim, self.xvfb):
            if p and p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM if p is self.xvfb else signal.SIGKILL)
                    if p is self.xvfb and not wait_until(lambda: p.poll() is not None, XVFB_END_LIMIT):
                        os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        _LIVE.discard(self)

    def alive(self):
        return self.proc.poll() is None

    # The plant -----------------------------------------------------------------------------------------

    def plant(self, command):
        with open(self.control, "w") as f:
            f.write(command + "\n")

    # Eyes: windows and screenshots ------------------------------------------------------------------------

    def _run(self, *args):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, errors="replace")

    def windows(self):
        """The program's mapped top-level windows: id, name, geometry and kind."""
        shown = set(self._run("xdotool", "search", "--onlyvisible", "--name", "").stdout.split())
        tree = self._run("xwininfo", "-root", "-children").stdout
        found = []
        for m in re.finditer(r'^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', tree, re.M):
            wid = int(m.group(1), 16)
            if str(wid) not in shown:
                continue
            w = {"id": wid, "name": m.group(2), "width": int(m.group(3)), "height": int(m.group(4)),
                 "x": int(m.group(5)), "y": int(m.group(6))}
            w["kind"] = self._kind(w)
            found.append(w)
        return found

    def _kind(self, w):
        if w["name"] != MAIN_TITLE:
            return w["name"]
        if w["id"] == self.main:
            return "main"
        if w["id"] not in self._override:
            info = self._run("xwininfo", "-id", str(w["id"])).stdout
            self._override[w["id"]] = "Override Redirect State: yes" in info
        return "menu" if self._override[w["id"]] else "box"

    def of_kind(self, kind):
        return [w for w in self.windows() if w["kind"] == kind]

    def wait_window(self, kind, timeout):
        found = wait_until(lambda: self.of_kind(kind), timeout)
        return found[0] if found else None

    def screenshot(self, name):
        self._run("import", "-window", "root", os.path.join(self.folder, name))

    def pixel(self, window, x, y):
        out = self._run("import", "-window", str(window), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-").stdout
        m = re.search(r"#([0-9A-Fa-f]{6})", out)
        return m.group(1).upper() if m else None

    def menubar_height(self):
        found = [w for w in self.windows() if w["id"] == self.main]
        if not found:
            raise CellFailure("the main window has gone" + ("" if self.alive() else ": the program ended unasked"))
        w = found[0]
        return w["height"] - 4695 // TWIPS

    def refreshing(self):
        """The refresh indicator ("Aktualisierung", top right) is red exactly while refreshing is off."""
        colour = self.pixel(self.main, 11400 // TWIPS + 4, self.menubar_height() + 3)
        return colour is not None and colour != "FF0000"

    # Hands: keys, clicks, the close box -------------------------------------------------------------------

    def keys(self, window, *keys):
        """Gives `window` the keyboard focus and types the keys; returns the time the last was sent."""
        self._run("xdotool", "windowfocus", str(window), "key", "--delay", "30", *keys)
        return time.monotonic()

    def click(self, window, x, y, double=False):
        args = ["xdotool", "mousemove", "--window", str(window), str(x), str(y), "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self._run(*args, "1")
        return time.monotonic()

    def double_click_twips(self, left, top):
        """A double-click on the main window's client area at a place given in twips."""
        return self.click(self.main, left // TWIPS, self.menubar_height() + top // TWIPS, double=True)

    def close_window(self, window):
        close_box(self.display, window)
        return time.monotonic()

    # Checks from outside ---------------------------------------------------------------------------------

    def menu_opens(self, limit):
        """The program takes input: the "Programm" menu opens within `limit` seconds of Alt+P."""
        before = {w["id"] for w in self.of_kind("menu")}
        sent = self.keys(self.main, "alt+p")
        opened = wait_until(lambda: [w for w in self.of_kind("menu") if w["id"] not in before], limit + 2, 0.02)
        took = time.monotonic() - sent
        if opened:
            self.keys(self.main, "Escape", "Escape")
            wait_until(lambda: not self.of_kind("menu"), 2)
        if not opened or took > limit:
            self.screenshot("no-menu.png")
            what = ", ".join(sorted({w["kind"] for w in self.windows()} - {"main"})) or "nothing else"
            raise CellFailure(f"the Programm menu did not open within {limit} s of Alt+P "
                              f"({'%.2f s' % took if opened else 'not at all'}; on screen: {what})")

    def log_rows(self):
        """The rows of every log file, each checked whole; the header lines left out."""
        rows = []
        for name in sorted(os.listdir(self.bin)):
            if not (name.startswith("TempLog_") and name.endswith(".csv")):
                continue
            data = open(os.path.join(self.bin, name), "rb").read().decode("cp1252")
            if data and not data.endswith("\r\n"):
                raise CellFailure(f"{name} ends in a cut row: {data[-40:]!r}")
            lines = data.split("\r\n")[:-1]
            if not lines or lines[0] != LOG_HEADER:
                raise CellFailure(f"{name} does not start with its header")
            for line in lines[1:]:
                if not LOG_ROW.match(line):
                    raise CellFailure(f"{name} holds a damaged row: {line!r}")
                rows.append(line)
        return rows

    def settings_check(self, new_values):
        """The settings file is the old one, or the old one with the written keys set to what the
        program was told; `new_values` maps each written key to its allowed values."""
        data = open(self.settings_path, "rb").read()
        if data == self.settings_before:
            return
        before = self.settings_before.decode("cp1252").split("\r\n")
        after = data.decode("cp1252").replace("\r\n", "\n").split("\n")
        if after and after[-1] == "":
            after.pop()
        if before[-1] == "":
            before.pop()
        if len(before) != len(after):
            raise CellFailure(f"the settings file was damaged: {len(after)} lines instead of {len(before)}")
        for old, new in zip(before, after):
            if old == new:
                continue
            key, _, value = new.partition("=")
            if key not in WRITTEN_KEYS or not old.startswith(key + "=") or value not in new_values.get(key, ()):
                raise CellFailure(f"the settings file was damaged: {old!r} became {new!r}")
