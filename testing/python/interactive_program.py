"""The built quillon in its interactive mode, in a private tmux server at 80x25, on a BBS tree written by
python3-dbf. The pane machinery (start held, exit status, terminal modes, attributes) is the UI test's."""
import os
import shlex

import pytest

from tmux_pane import Pane, wait_until  # noqa: F401

SHADE = "\u2591"
DESKTOP = 0x79
STATUS = 0x74
MENU = 0x1E
HIGHLIGHT = 0x7F
SHADOW = 0x08
CLEARED = 0x0F        # the sort's own screen: white on black
STATUS_LINE = " Quillon v1.000  \u2502  Sorts FidoNet TIC files into the BBS file areas".ljust(80)
ENTRY_ROWS = {1: 10, 2: 11}


@pytest.fixture
def quillon():
    """start(bbs, arguments, environment): the program of `bbs` started from another directory, as a sysop
    would; `environment`: variables set for it."""
    panes = []

    def start(bbs, arguments="", environment=None):
        command = os.path.join(bbs.prog, "quillon") + (" " + arguments if arguments else "")
        if environment:
            command = " ".join("%s=%s" % (name, shlex.quote(value)) for name, value in environment.items()) + \
                " " + command
        pane = Pane(bbs.elsewhere, command)
        panes.append(pane)
        return pane

    yield start
    for pane in panes:
        try:
            socket = pane.display("#{socket_path}")
        except AssertionError:                            # the server is gone already
            socket = None
        pane.close()
        if socket and os.path.exists(socket):             # tmux 3.3a leaves it behind
            os.remove(socket)


def wait_for_menu(pane):
    pane.wait_for_row(ENTRY_ROWS[2], "2. Sort TICs", timeout=10)
    return pane.wait_stable()


def highlighted_entry(pane):
    attributes = pane.attributes()
    chosen = [n for n, row in ENTRY_ROWS.items() if attributes[row][22] == HIGHLIGHT]
    return chosen[0] if len(chosen) == 1 else chosen


def wait_for_highlight(pane, entry):
    wait_until(lambda: highlighted_entry(pane) == entry, what="highlight on entry %d" % entry)


def _key_reads(pid):
    with open("/proc/%d/io" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("syscr:"))


def _waiting_for_input(pid):
    with open("/proc/%d/wchan" % pid) as f:
        return "poll" in f.read()


def send_and_wait_until_handled(pane, key):
    """Sends one key and returns once the program has read it and waits for the next one: the key's
    whole effect is then done, even one that shows nothing new."""
    pid = pane.program_pid()
    before = _key_reads(pid)
    pane.send(key)
    wait_until(lambda: _key_reads(pid) > before and _waiting_for_input(pid), what="the key %s to be handled" % key)
