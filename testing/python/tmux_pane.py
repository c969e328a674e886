"""A program running in a private tmux server at 80x25, read back as text, PC attributes and cursor.

Each Pane starts its own server (tmux -L with a unique name) and kills only that server.
The program runs under a shell that records its exit status and the terminal modes before and after,
then stays alive, so that the final screen and cursor can be examined.
"""
import os
import re
import shlex
import subprocess
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]   # the mapping is its own inverse


def wait_until(predicate, timeout=5.0, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.03)


class Pane:
    def __init__(self, workdir, command, width=80, height=25):
        self.workdir = str(workdir)
        self.socket = "quillon-ui-" + uuid.uuid4().hex[:12]
        self.raw_path = os.path.join(self.workdir, "pane.raw")
        wrapper = ("stty -g > s1; tmux -L {sock} wait-for go; {cmd}; echo $? > rc; stty -g > s2; exec sleep 600"
                   .format(sock=self.socket, cmd=command))
        self.tmux("-f", os.path.join(HERE, "tmux.conf"), "new-session", "-d", "-s", "t", "-x", str(width),
                  "-y", str(height), "-c", self.workdir, "-e", "LANG=C.UTF-8", "sh -c " + shlex.quote(wrapper))
        # Record the raw output from the very start: the program waits until the pipe is open.
        self.tmux("pipe-pane", "-t", "t", "-O", "cat >> " + shlex.quote(self.raw_path))
        self.tmux("wait-for", "-S", "go")

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket] + list(args), capture_output=True, text=True,
                                timeout=10)
        if result.returncode != 0:
            raise AssertionError("tmux {}: {}".format(args, result.stderr))
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True, timeout=10)

    # Reading the screen.
    def rows(self):
        return self.tmux("capture-pane", "-p", "-N", "-t", "t").split("\n")[:25]

    def row(self, n):
        return self.rows()[n]

    def display(self, fmt):
        return self.tmux("display", "-p", "-t", "t", fmt).strip()

    def cursor(self):
        x, y, visible = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), visible == "1"

    def attributes(self):
        """The PC attribute of every cell, row by row; -1 for a cell in the terminal's default colours."""
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
        foreground, background, blink = None, None, False
        result = []
        for line in text.split("\n")[:25]:
            row = []
            for piece in re.split(r"(\x1b\[[0-9;]*m)", line):
                if piece.startswith("\x1b["):
                    params = [int(p) if p else 0 for p in piece[2:-1].split(";")]
                    i = 0
                    while i < len(params):
                        p = params[i]
                        if p == 0:
                            foreground, background, blink = None, None, False
                        elif p == 5:
                            blink = True
                        elif p == 25:
                            blink = False
                        elif 30 <= p <= 37:
                            foreground = ANSI_TO_PC[p - 30]
                        elif p == 39:
                            foreground = None
                        elif 40 <= p <= 47:
                            background = ANSI_TO_PC[p - 40]
                        elif p == 49:
                            background = None
                        elif 90 <= p <= 97:
                            foreground = ANSI_TO_PC[p - 90] + 8
                        elif p in (38, 48):
                            i += 2 if params[i + 1] == 5 else 4
                        i += 1
                    continue
                for _ in piece:
                    if foreground is None or background is None:
                        row.append(-1)
                    else:
                        row.append(foreground | background << 4 | (0x80 if blink else 0))
            result.append(row)
        return result

    def screen(self):
        """Text and attributes together, to compare whole screens."""
        return self.rows(), self.attributes()

    # Waiting.
    def wait_for_text(self, text, timeout=5.0):
        return wait_until(lambda: any(text in row for row in self.rows()), timeout, repr(text))

    def wait_for_row(self, n, text, timeout=5.0):
        return wait_until(lambda: text in self.row(n), timeout, "{!r} on row {}".format(text, n))

    def wait_stable(self):
        previous = None
        for _ in range(100):
            current = self.screen()
            if current == previous:
                return current
            previous = current
            time.sleep(0.05)
        return previous

    def send(self, *keys):
        for key in keys:
            self.tmux("send-keys", "-t", "t", key)

    def send_literal(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def send_bytes(self, *hex_bytes):
        self.tmux("send-keys", "-t", "t", "-H", *hex_bytes)

    # The end of the program.
    def exit_status(self, timeout=5.0):
        path = os.path.join(self.workdir, "rc")
        wait_until(lambda: os.path.exists(path) and open(path).read().strip(), timeout, "exit status")
        return int(open(path).read().strip())

    def terminal_modes_kept(self):
        s2 = os.path.join(self.workdir, "s2")
        wait_until(lambda: os.path.exists(s2) and open(s2).read(), 5.0, "terminal modes")
        return open(os.path.join(self.workdir, "s1")).read() == open(s2).read()

    def program_pid(self):
        """The program's process: the one child of the pane's shell other than tmux's wait."""
        shell = self.display("#{pane_pid}")
        children = open("/proc/{0}/task/{0}/children".format(shell)).read().split()
        return int(children[0])

    def raw_output(self):
        time.sleep(0.1)
        with open(self.raw_path, "rb") as f:
            return f.read()
