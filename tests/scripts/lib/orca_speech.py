"""Orca 43 beside a window test, its speech going to its debug log only (no speech synthesizer
here: the log's "SPEECH OUTPUT" lines are what it would say)."""
import atexit
import fcntl
import os
import re
import subprocess
import time

from gi.repository import GLib


def _pump(orca):
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)
    orca.read()


class Orca:
    """Orca with its debug log written to a terminal of ours: Python buffers a file's writes
    until it ends, a terminal's only to the end of each line, so what it says is read as it says
    it."""

    def __init__(self, prefs, log):
        self.master, slave = os.openpty()
        fcntl.fcntl(self.master, fcntl.F_SETFL, os.O_NONBLOCK)
        self.log = open(log, "w")
        self.text = ""
        command = ["orca", "--user-prefs", prefs, "--disable", "braille", "--disable", "braille-monitor",
                   "--debug-file", os.ttyname(slave)]
        # Orca will not start beside another Orca of the same user (and --replace would kill
        # that one): in a process namespace of its own it sees none. It ends with us.
        if subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "true"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            command = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"] + command
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.slave = slave
        atexit.register(self.stop)

    def read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                return self.text
            if not chunk:
                return self.text
            piece = chunk.decode(errors="replace").replace("\r\n", "\n")
            self.text += piece
            self.log.write(piece)

    def settle(self):
        """Until Orca has caught up with what happened (its log quiet for a moment), as an owner
        listens before moving on: an object gone before Orca came to its events is Orca's
        to lose, not a fault of the tree."""
        end = time.time() + 15
        seen, quiet_since = len(self.read()), time.time()
        while time.time() < end and time.time() - quiet_since < 0.4:
            _pump(self)
            time.sleep(0.05)
            if len(self.read()) != seen:
                seen, quiet_since = len(self.text), time.time()

    def utterances(self):
        """What it spoke, one utterance each, without the log's quotes and the settings Orca 48
        appends ("'Less.. button.' {'established': False}")."""
        said = []
        for line in self.read().splitlines():
            if "SPEECH OUTPUT: " not in line:
                continue
            text = re.sub(r"\s*\{[^{}]*\}\s*$", "", line.split("SPEECH OUTPUT: ", 1)[1]).strip()
            if len(text) >= 2 and text[0] == text[-1] and text[0] in "'\"":
                text = text[1:-1]
            said.append(text)
        return said

    def spoke(self, what):
        """Orca said it, in one utterance or across a few in a row (Orca 48 says a
        notification's role and its text apart, Orca 43 in one)."""
        return what in " ".join(self.utterances())

    def errors(self):
        """The exceptions Orca logged, but that there is no synthesizer or braille display, and
        those about an object that had left the tree before Orca came to an event of it (Orca
        reads its events late, and a click changes the screen at once): (faults, late reads)."""
        found, late, block, innermost = [], [], False, ""
        for line in self.read().splitlines():
            if line.startswith("Traceback"):
                block, innermost = True, ""
            elif block and line.lstrip().startswith('File "'):
                innermost = line
            elif block and re.match(r"^[A-Za-z_.]+(Error|Exception)\b", line):
                block = False
                if "No such object path" in line:
                    late.append(line)
                elif re.match(r"^(speechd|brlapi)\.", line):
                    pass
                # Orca 48 without a speech server: its factory is missing, and its fallback
                # then fails inside Orca's own speech modules.
                elif "No speech server for factory" in line or re.search(r"/orca/speech[a-z]*\.py", innermost):
                    pass
                else:
                    found.append(line)
        return found, late

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.read()
        self.log.flush()

    def speech(self, last=10):
        """The last lines it spoke, for a failure's message."""
        return self.utterances()[-last:]

