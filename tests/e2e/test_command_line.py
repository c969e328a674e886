"""The command line read whole before anything happens, and the program directory: --help, --version, an
unknown option, QUILLON_DIR, a start from a bin directory."""
import os
import shutil
import subprocess
import tempfile

import pytest

from bbs_fixture import QUILLON, entries, entry, marked, transcript_lines


@pytest.fixture
def bare():
    """An empty temporary directory for programs without settings."""
    root = tempfile.mkdtemp(prefix="q", dir="/tmp")
    yield root
    shutil.rmtree(root, ignore_errors=True)


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=dict(os.environ, **(env or {})), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60, start_new_session=True)


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root) for n in dirs + files)


def program_in(directory):
    os.makedirs(directory, exist_ok=True)
    os.symlink(QUILLON, os.path.join(directory, "quillon"))
    return os.path.join(directory, "quillon")


@pytest.mark.parametrize("words", [["--help"], ["-h"], ["/?"], ["/S", "--help"]])
def test_help_goes_to_standard_output_and_touches_nothing(bare, words):
    program = program_in(os.path.join(bare, "prog"))
    before = tree(bare)
    result = run([program, *words], cwd=bare)
    assert result.returncode == 0, result.stderr
    assert result.stderr == b""
    text = result.stdout.decode()
    assert text.startswith("Usage: quillon")
    assert "\r" not in text
    for part in ("/S", "--version", "QUILLON_DIR", "CTL/_GSET.DBF", "dosdevices", "130", "143", "man quillon"):
        assert part in text, part
    assert tree(bare) == before


def test_version(bare):
    program = program_in(os.path.join(bare, "prog"))
    result = run([program, "--version"], cwd=bare)
    assert (result.returncode, result.stdout, result.stderr) == (0, b"Quillon 1.000\n", b"")
    assert tree(bare) == ["prog", "prog/quillon"]


@pytest.mark.parametrize("words", [["--bogus"], ["-S"], ["/S", "--versio"], ["--help=1"]])
def test_an_unknown_option_exits_2_and_touches_nothing(bare, words):
    program = program_in(os.path.join(bare, "prog"))
    result = run([program, *words], cwd=bare)
    assert result.returncode == 2
    assert result.stdout == b""
    lines = result.stderr.decode().splitlines()
    assert len(lines) == 2 and lines[0].startswith("quillon: ") and "option" in lines[0], lines
    assert lines[1] == "Try 'quillon --help' for more information."
    assert tree(bare) == ["prog", "prog/quillon"]


def test_quillon_dir_wins_over_the_commands_directory(make_bbs, bare):
    bbs = make_bbs()
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("An A", "UTILS")])))
    program = program_in(os.path.join(bare, "bin"))

    result = run([program, "/S"], cwd=bare, env={"QUILLON_DIR": bbs.prog})

    assert result.returncode == 0, result.stderr
    assert "  Moving: A.ZIP to " + bbs.dirpath("UTILS") in transcript_lines(result.stdout)
    assert tree(bare) == ["bin", "bin/quillon"]         # no settings next to the command


@pytest.mark.parametrize("value, message", [
    ("relative/prog", "QUILLON_DIR must be an absolute path: relative/prog"),
    ("/nonexistent/quillon", "QUILLON_DIR /nonexistent/quillon: No such file or directory"),
])
def test_a_bad_quillon_dir_is_an_error(bare, value, message):
    program = program_in(os.path.join(bare, "prog"))
    result = run([program, "/S"], cwd=bare, env={"QUILLON_DIR": value})
    assert result.returncode == 1
    assert result.stderr.decode() == "\r\n" + message
    assert tree(bare) == ["prog", "prog/quillon"]


@pytest.mark.parametrize("directory", ["bin", "sbin"])
def test_no_settings_are_created_in_a_bin_directory(bare, directory):
    program = program_in(os.path.join(bare, "usr", directory))
    result = run([program, "/S"], cwd=bare)
    assert result.returncode == 1
    message = result.stderr.decode()
    assert "will not create them in a %s directory" % directory in message
    assert "Set QUILLON_DIR" in message
    assert tree(bare) == ["usr", "usr/" + directory, "usr/%s/quillon" % directory]


def test_existing_settings_in_a_bin_directory_are_used(make_bbs):
    bbs = make_bbs()
    os.rename(bbs.prog, os.path.join(bbs.root, "bin"))
    os.symlink(os.path.join(bbs.root, "bin"), bbs.prog)   # the fixture's runner still finds it
    result = run([os.path.join(bbs.root, "bin", "quillon"), "/S"], cwd=bbs.elsewhere)
    assert result.returncode == 0, result.stderr


def test_quillon_dir_may_name_a_bin_directory(bare):
    program = program_in(os.path.join(bare, "bin"))
    result = run([program], cwd=bare, env={"QUILLON_DIR": os.path.join(bare, "bin")})
    # No terminal: the settings are created, then the menu cannot be shown.
    assert result.returncode == 1
    assert "no terminal" in result.stderr.decode()
    assert os.path.exists(os.path.join(bare, "bin", "CTL", "_GSET.DBF"))


def test_no_settings_are_created_in_a_directory_it_cannot_write(bare):
    prog = os.path.join(bare, "prog")
    program = program_in(prog)
    os.chmod(prog, 0o555)
    # Root may write anywhere: the program then runs as nobody.
    as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    os.chmod(bare, 0o755)
    try:
        result = run([*as_user, program, "/S"], cwd=bare)
    finally:
        os.chmod(prog, 0o755)
    assert result.returncode == 1
    assert "cannot create them there" in result.stderr.decode()
