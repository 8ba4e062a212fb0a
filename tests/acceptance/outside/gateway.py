"""COM1 behind an RS485-to-Ethernet gateway ("tcp:127.0.0.1:PORT"): through ser2net to the simulator the
program polls and logs as on the pseudo-terminal; a refused gateway, one that accepts and never answers,
and entries that name no gateway show the program's usual messages, and the window takes input all the
while. Every address is on this machine."""

import os
import shutil
import signal
import socket
import subprocess
import threading
import time

import rig as rigmod
from rig import CellFailure, wait_until
from outside.settingsfile import box_text

PORT_FAILED = "COMPort konnte nicht geöffnet werden."
NO_MORE_VALUES = "Die Hardware meldet keine Werte mehr"
CYCLE = ("1: tempbrenner", "1: tempkessel", "2: tempraum")
# Pumps between a query's arrival and the next one's: its tail, the answer's lead, the next command's
# lead and one per character.
PUMPS_BEFORE = {q: 1000 + 1000 + 5000 + 1000 * len(q) for q in CYCLE}
# Hang guards only, far beyond anything seen: a cycle, a start of the gateway, a message.
CYCLE_BOUND = 20
START_BOUND = 20
MESSAGE_BOUND = 90
RESPONSIVE = 1.5


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Some socket listens on 127.0.0.1:port (the system's table; no connection is made)."""
    wanted = "0100007F:%04X" % port
    try:
        lines = open("/proc/net/tcp").read().splitlines()[1:]
    except OSError:
        return False
    return any(f[1] == wanted and f[3] == "0A" for f in (line.split() for line in lines) if len(f) > 3)


def point_com1_at(r, entry):
    """The cell's settings with COM1 at `entry` instead of the simulator's device."""
    data = r.settings_before.replace(b"COM1=ttyVEMRO", b"COM1=" + entry.encode("cp1252"))
    with open(r.settings_path, "wb") as f:
        f.write(data)
    r.settings_before = data


class Ser2net:
    """ser2net in raw mode on a free port of 127.0.0.1, bridging to the cell's simulator (socat where
    ser2net is missing); it ends with the driver, like every process of a cell."""

    def __init__(self):
        self.proc = None
        self.port = None

    def start(self, r):
        device = os.path.join(r.bin, "ttyVEMRO")
        ser2net = shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin")
        for _ in range(5):
            self.port = free_port()
            if ser2net:
                args = [ser2net, "-n", "-u", "-Y", "connection: &gateway", "-Y",
                        f"  accepter: tcp,127.0.0.1,{self.port}", "-Y", f"  connector: serialdev,{device},19200n81,local",
                        "-Y", "  options:", "-Y", "    kickolduser: true"]
            else:
                args = ["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr,fork",
                        f"FILE:{device},raw,echo=0,b19200"]
            self.proc = subprocess.Popen(args, stdout=open(os.path.join(r.folder, "gateway.out"), "a"),
                                         stderr=subprocess.STDOUT, start_new_session=True,
                                         preexec_fn=rigmod._ends_with_driver(os.getpid()))
            r._listed(self.proc)
            if wait_until(lambda: self.proc.poll() is not None or listening(self.port), START_BOUND, 0.01) and \
                    self.proc.poll() is None:
                point_com1_at(r, f"tcp:127.0.0.1:{self.port}")
                return
            self.stop()
        raise CellFailure("the gateway did not start")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()


class QuietGateway:
    """A listener on 127.0.0.1 that takes every connection, reads what comes and never answers."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(8)
        self.server.settimeout(0.1)
        self.port = self.server.getsockname()[1]
        self.connections = 0
        self.received = b""
        self.ending = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        open_ones = []
        while not self.ending.is_set():
            try:
                c, _ = self.server.accept()
                c.setblocking(False)
                open_ones.append(c)
                self.connections += 1
            except socket.timeout:
                pass
            for c in open_ones:
                try:
                    self.received += c.recv(4096)
                except (BlockingIOError, OSError):
                    pass
        for c in open_ones:
            c.close()

    def stop(self):
        self.ending.set()
        self.thread.join(5)
        self.server.close()


def switch_on(r):
    r.keys(r.main, "alt+h", "a")


def end_program(r):
    """Programm, Beenden, Ja; True once the program has ended."""
    for _ in range(3):
        for box in r.of_kind("box"):
            r.keys(box["id"], "space")
        r.keys(r.main, "alt+p")
        if wait_until(lambda: r.of_kind("menu"), 3):
            r.keys(r.main, "b")
            question = r.wait_window("box", 5)
            if question:
                r.keys(question["id"], "space")
                if wait_until(lambda: not r.alive(), 10, 0.02):
                    return True
    return False


def expect_message(r, text, failures, while_waiting=None):
    """Waits for the one message box, which must say `text`; answers it; refreshing is off then and
    the window takes input. `while_waiting` runs until the box comes (checks of the waiting window)."""
    end = time.monotonic() + MESSAGE_BOUND
    box = None
    while time.monotonic() < end and not box:
        if while_waiting:
            while_waiting()
        boxes = r.of_kind("box")
        box = boxes[0] if boxes else None
        if not box:
            time.sleep(0.1)
    if not box:
        r.screenshot("no-message.png")
        raise CellFailure(f"no message within {MESSAGE_BOUND} s; expected {text!r}")
    r.screenshot("message.png")
    said = box_text(r, box["id"])
    if text not in said.replace("\n", " "):
        failures.append(f"the message says {said!r}, not {text!r}")
    r.keys(box["id"], "Escape")
    if not wait_until(lambda: not r.of_kind("box"), 5):
        raise CellFailure("the message box did not close")
    if len(r.of_kind("box")) > 0:
        failures.append("a second message came up")
    if wait_until(r.refreshing, 1):
        failures.append("refreshing is still on after the message")
    r.menu_opens(RESPONSIVE)


def polls_and_logs_like_the_pty(folder, program, modsim):
    gateway = Ser2net()
    r = rigmod.Rig(folder, program, modsim, 1, before_program=gateway.start)
    failures = []
    try:
        with rigmod.judging(r, failures):
            r.start()
            switch_on(r)
            if not wait_until(r.refreshing, 5):
                raise CellFailure("refreshing did not switch on")
            t = r.transcript
            if not wait_until(lambda: t.read() is not None and len(t.completed_cycles()) >= 6, CYCLE_BOUND * 6, 0.05):
                raise CellFailure("six polling cycles did not complete through the gateway")
            r.menu_opens(RESPONSIVE)
            if r.of_kind("box"):
                failures.append("a message box came up")
            if not end_program(r):
                raise CellFailure('the program did not end on "Beenden" and "Ja"')
            time.sleep(0.2)
            t.read()
            polls = [(ms, text) for ms, kind, text in t.events if kind == "RX"]
            # The last cycle may have been cut short by the end.
            whole = len(polls) - len(polls) % 3
            for i, (_, text) in enumerate(polls[:whole]):
                if text != CYCLE[i % 3]:
                    failures.append(f"poll {i} is {text!r}, not {CYCLE[i % 3]!r}: not the order of the pty run")
                    break
            first = sum(polls[c + 1][0] - polls[c][0] for c in range(0, whole, 3))
            second = sum(polls[c + 2][0] - polls[c + 1][0] for c in range(0, whole, 3))
            expected = PUMPS_BEFORE[CYCLE[1]] / PUMPS_BEFORE[CYCLE[2]]
            ratio = first / second if second else 0
            print(f"gateway: gap ratio {ratio:.3f} over {whole // 3} cycles (pump counts: {expected:.3f})")
            # The pumps are a lower bound on each gap (10 us each at the seed's PumpQuantum).
            for c in range(0, whole, 3):
                for k in (1, 2):
                    gap = polls[c + k][0] - polls[c + k - 1][0]
                    least = PUMPS_BEFORE[CYCLE[k]] * 10e-6 - 0.008
                    if gap < least:
                        failures.append(f"the gap before poll {c + k} is {gap * 1000:.1f} ms, shorter than its pumps")
            if abs(ratio - expected) > 0.1 * expected:
                failures.append(f"the gaps stand {ratio:.3f} to each other, the pumps {expected:.3f}")
            cycles = len(t.completed_cycles())
            rows = r.log_rows()
            if not cycles - 1 <= len(rows) <= cycles:
                failures.append(f"the log holds {len(rows)} rows for {cycles} completed cycles")
            malformed = t.malformed()
            if malformed:
                failures.append(f"malformed transcript lines: {malformed[:3]}")
    finally:
        gateway.stop()
    return failures


def refused_gateway(folder, program, modsim):
    r = rigmod.Rig(folder, program, modsim, 1,
                   before_program=lambda r: point_com1_at(r, f"tcp:127.0.0.1:{free_port()}"))
    failures = []
    with rigmod.judging(r, failures):
        r.start()
        switch_on(r)
        expect_message(r, PORT_FAILED, failures)
        r.transcript.read()
        if any(kind == "RX" for _, kind, _ in r.transcript.events):
            failures.append("the simulator was polled although COM1 is the gateway")
    return failures


def silent_gateway(folder, program, modsim):
    quiet = QuietGateway()
    r = rigmod.Rig(folder, program, modsim, 1, before_program=lambda r: point_com1_at(r, f"tcp:127.0.0.1:{quiet.port}"))
    failures = []
    try:
        with rigmod.judging(r, failures):
            r.start()
            switch_on(r)
            # While the cycle waits for answers that never come, the window takes input.
            if not wait_until(lambda: quiet.connections > 0, 10):
                raise CellFailure("the program did not connect to the gateway")
            checked = []

            def responsive():
                if len(checked) < 3 and not r.of_kind("box"):
                    r.menu_opens(RESPONSIVE)
                    checked.append(True)
            expect_message(r, NO_MORE_VALUES, failures, responsive)
            if not checked:
                failures.append("the message came before the window could be tried")
            if b"\r1: tempbrenner\r" not in quiet.received:
                failures.append(f"the gateway did not receive the first query: {quiet.received[:60]!r}")
    finally:
        quiet.stop()
    return failures


# Entries that name no gateway: each makes refreshing end with the port's message. The name with an
# empty label is refused before any resolver is asked.
BAD_ENTRIES = ("tcp:127.0.0.1", "tcp:127.0.0.1:70000", "tcp:gate..way:4001")


def bad_entries(folder, program, modsim):
    failures = []
    for n, entry in enumerate(BAD_ENTRIES):
        r = rigmod.Rig(os.path.join(folder, str(n)), program, modsim, 1,
                       before_program=lambda r, entry=entry: point_com1_at(r, entry))
        found = []
        with rigmod.judging(r, found):
            r.start()
            switch_on(r)
            expect_message(r, PORT_FAILED, found)
            if not end_program(r):
                found.append('the program did not end on "Beenden" and "Ja"')
        failures += [f"{entry}: {f}" for f in found]
    return failures


SCENARIOS = {
    "polls_and_logs_like_the_pty": polls_and_logs_like_the_pty,
    "refused_gateway": refused_gateway,
    "silent_gateway": silent_gateway,
    "bad_entries": bad_entries,
}
