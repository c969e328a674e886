"""A second process that behaves as the BBS does towards Quillon's tables: FoxPro-style POSIX fcntl locks in
the virtual region (the whole-table lock, or the header/append lock of the classic scheme), records updated
and appended with python3-dbf, files held open. The test drives it one command at a time, so that what it
does happens at a chosen moment of a run, never after a guessed delay.

Also: starting quillon /S with a stop point (QUILLON_STOP_AT), seeing it stopped, and reading its transcript
line by line while it runs."""
import os
import signal
import subprocess
import sys
import time

from bbs_fixture import FOXPRO_LOCK_LENGTH, FOXPRO_LOCK_OFFSET

_SERVER = r'''
import fcntl, sys
import dbf

tables, locks, opened = {}, {}, {}


def table(path):
    """The table, opened by python3-dbf. Its opening and closing of the file inside dbf.Table() would drop
    this process's POSIX locks on it (they belong to the process): they are taken again afterwards."""
    if path not in tables:
        tables[path] = dbf.Table(path)
        tables[path].open(dbf.READ_WRITE)
        if path in locks:
            f, length, offset = locks[path]
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, length, offset)
    return tables[path]


def lock(path, length, offset):
    f = open(path, "r+b")
    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, length, offset)
    locks[path] = (f, length, offset)


for line in sys.stdin:
    command, path, *args = line.rstrip("\n").split("\t")
    if command == "lock":              # the whole-table lock, as FLOCK() takes it
        lock(path, %(length)d, %(offset)d)
    elif command == "lock-header":     # the header (append) lock of the classic scheme
        lock(path, 1, %(offset)d)
    elif command == "update":          # DLCOUNT of the entry named args[0] becomes args[1]
        for record in table(path):
            if record.entrytype == 1 and record.dosname.strip() == args[0]:
                with record as r:
                    r.dlcount = int(args[1])
    elif command == "append":          # an uploaded file's entry
        table(path).append({"entrytype": 1, "dosname": args[0], "size": 1, "descriptio": args[1], "dlcount": 0})
    elif command == "append-record":   # a record of another table: field=value pairs
        table(path).append({k.lower(): v for k, v in (a.split("=", 1) for a in args)})
    elif command == "hold-open":       # open, no lock: as a program (or Samba) that has the file open
        opened.setdefault(path, []).append(open(path, "rb"))
    elif command == "release":         # closes everything of this file; the locks go with it
        if path in tables:
            tables.pop(path).close()
        for f in opened.pop(path, []):
            f.close()
        if path in locks:
            locks.pop(path)[0].close()
    print("ok", flush=True)
''' % {"length": FOXPRO_LOCK_LENGTH, "offset": FOXPRO_LOCK_OFFSET}


class BbsProcess:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", "-c", _SERVER], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def do(self, command, path, *args):
        self.process.stdin.write("\t".join((command, path) + tuple(str(a) for a in args)) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        assert answer == "ok\n", "BBS process: %s %s failed" % (command, path)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def start_run(bbs, stop_at=None, env=None):
    """quillon /S on the tree, stopping itself at the stop point when one is given."""
    extra = dict(env or {})
    if stop_at:
        extra["QUILLON_STOP_AT"] = stop_at
    return subprocess.Popen([os.path.join(bbs.root, "prog", "quillon"), "/S"], cwd=os.path.join(bbs.root, "elsewhere"),
                            env=dict(os.environ, **extra), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)


def wait_until_stopped(run, timeout=60):
    """Waits until the run has stopped itself at its stop point."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/%d/stat" % run.pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        if state == "T":
            return
        assert run.poll() is None, "the run ended before its stop point"
        time.sleep(0.01)
    raise AssertionError("the run did not reach its stop point")


def resume(run):
    os.kill(run.pid, signal.SIGCONT)


def read_until(run, text, seen):
    """Reads transcript lines into `seen` until one contains `text`; returns that line."""
    for raw in iter(run.stdout.readline, b""):
        line = raw.decode("cp437").rstrip("\r\n")
        seen.append(line)
        if text in line:
            return line
    raise AssertionError("the run ended without a line with %r:\n%s" % (text, "\n".join(seen)))


def finish(run, seen, timeout=120):
    """The rest of the transcript, once the run has ended; the exit status."""
    rest, errors = run.communicate(timeout=timeout)
    seen.extend(l for l in rest.decode("cp437").split("\r\n") if l)
    sys.stderr.write(errors.decode(errors="replace"))
    return run.returncode
