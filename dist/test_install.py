"""cmake --install into a temporary prefix: the program, its manual page (formatted by man and groff
without a warning) and the example systemd units."""
import configparser
import os
import shutil
import subprocess
import tempfile

import pytest

BUILD = os.environ.get("QUILLON_BUILD", os.path.join(os.path.dirname(__file__), "..", "build"))


@pytest.fixture(scope="module")
def prefix():
    root = tempfile.mkdtemp(prefix="qinstall", dir="/tmp")
    result = subprocess.run(["cmake", "--install", BUILD, "--prefix", root], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    yield root
    shutil.rmtree(root, ignore_errors=True)


def test_the_program_is_installed_and_runs(prefix):
    program = os.path.join(prefix, "bin", "quillon")
    assert os.access(program, os.X_OK)
    result = subprocess.run([program, "--version"], capture_output=True, text=True, cwd=prefix)
    assert (result.returncode, result.stdout) == (0, "Quillon 1.000\n")


def test_the_manual_page_formats_without_warnings(prefix):
    page = os.path.join(prefix, "share", "man", "man1", "quillon.1")
    checked = subprocess.run(["groff", "-ww", "-z", "-man", page], capture_output=True, text=True)
    assert (checked.returncode, checked.stderr) == (0, "")
    shown = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                           env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", MANPAGER="cat", PAGER="cat"))
    assert (shown.returncode, shown.stderr) == (0, "")
    text = " ".join(shown.stdout.split())
    for part in ("QUILLON_DIR", "dosdevices", "CTL/_GSET.DBF", "RESTORED:", "posix locking = yes",
                 "locking = yes", "veto oplock files", "*.DBF", "*.CDX", "*.FPT", "*.$$$", "systemctl",
                 "*/15 * * * *", "Summary:", "EXIT STATUS", "130", "143", "FILES"):
        assert part in text, part


def test_the_example_units_set_what_a_sort_needs(prefix):
    units = os.path.join(prefix, "share", "quillon", "systemd")
    service = configparser.ConfigParser(strict=False, interpolation=None)
    service.optionxform = str
    service.read(os.path.join(units, "quillon.service"))
    assert service["Service"]["Environment"].startswith("QUILLON_DIR=/")
    assert service["Service"]["User"]
    assert service["Service"]["ExecStart"].endswith("quillon /S")
    assert service["Service"]["TimeoutStopSec"] == "infinity"       # a stop never kills a sort midway
    timer = configparser.ConfigParser(strict=False, interpolation=None)
    timer.read(os.path.join(units, "quillon.timer"))
    assert "Timer" in timer and timer["Install"]["WantedBy"] == "timers.target"
