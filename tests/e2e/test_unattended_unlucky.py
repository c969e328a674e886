"""quillon /S when luck runs out: a transcript nobody can receive, failures that must be reported once
and only where they happened, names carrying control characters, a first start that is cut short."""
import os
import subprocess

import pytest

from bbs_fixture import entry, list_summary, marked, transcript_lines


def start(bbs, *args, stdout):
    """Runs the program as run_program does (no terminal: the line report goes to stderr), with the
    given standard output."""
    return subprocess.Popen([os.path.join(bbs.prog, "quillon"), *args], cwd=bbs.elsewhere,
                            stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                            start_new_session=True)


def bbs_with_one_file_to_place(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    return bbs


@pytest.mark.parametrize("where", ["full disk", "closed pipe"])
def test_a_transcript_that_cannot_be_written_is_reported_after_the_run_did_its_work(make_bbs, where):
    bbs = bbs_with_one_file_to_place(make_bbs)
    if where == "full disk":
        with open("/dev/full", "wb") as full:
            process = start(bbs, "/S", stdout=full)
        reason = b"No space left on device"
    else:
        # The reader is gone before the first line is written (quillon /S | logger, logger ended).
        reader, writer = os.pipe()
        os.close(reader)
        process = start(bbs, "/S", stdout=writer)
        os.close(writer)
        reason = b"Broken pipe"
    _, stderr = process.communicate(timeout=60)

    assert process.returncode == 1, stderr
    assert stderr == b"\r\nThe transcript was lost: writing to standard output failed: " + reason
    # The run finished what it started.
    assert bbs.exists("UTILS/B.ZIP") and not bbs.exists("TIC/B.ZIP")
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]
    assert list_summary(bbs.list_path("FE000001.DBF")) == []


def test_a_list_that_cannot_be_opened_is_reported_once_and_the_run_ends_normally(make_bbs):
    bbs = make_bbs()
    bbs.add_area("BROKEN", "BROKEN", 3, "A damaged list")
    bbs.write_control_tables()
    with open(bbs.list_path("FE000003.DBF"), "wb") as f:
        f.write(b"not a table")
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.put_file("TIC/B.ZIP", 10)
    # The failed open is the last open before the TIC list is put back.
    bbs.write_list("FE000001.DBF", entry("A.ZIP", [marked("a", "UTILS")]) + entry("B.ZIP", [marked("b", "BROKEN")]))

    result = bbs.run("/S")

    assert (result.returncode, result.stderr) == (0, b"")
    lines = transcript_lines(result.stdout)
    errors = [line for line in lines if line.startswith("ERROR: ")]
    assert len(errors) == 1 and "FE000003.$$$ cannot be opened." in errors[0], lines
    assert not any("cannot be closed" in line for line in lines)
    assert lines[-1] == "Sorting: " + bbs.home + "DIRFILES\\2\\FE000002.$$$"
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP"]
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:B.ZIP"]
    assert bbs.exists("TIC/B.ZIP") and bbs.exists("UTILS/A.ZIP")


def test_an_error_that_ends_the_run_is_reported_once_and_unwinding_adds_nothing(make_bbs):
    bbs = make_bbs()
    os.unlink(bbs.host("AREAS/TICFILES.DBF"))
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_filebone("AREA NEWONE 0 ! New files\n")
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWONE")]))

    result = bbs.run("/S")

    assert result.returncode == 1
    assert result.stderr == b"\r\n" + (bbs.home + "AREAS\\TICFILES.DBF cannot be opened.").encode()
    assert not any(line.startswith("ERROR") for line in transcript_lines(result.stdout))


def test_control_characters_in_outside_names_never_reach_the_transcript_raw(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/OK.ZIP", 10)
    bbs.put_file("TIC/B\x1b[2J.ZIP", 10)
    bbs.write_filebone("AREA NEW\x07AREA 0 ! a bell\n")
    bbs.write_list("FE000001.DBF", entry("B\x1b[2J.ZIP", [marked("b", "UTILS")]) +
                   entry("OK.ZIP", [marked("ok", "NEW\x07AREA")]) +
                   entry("GONE\x7f.ZIP", [marked("gone", "N\nERROR: x")]) +
                   entry("X\x07.ZIP", ["no marker"]))

    result = bbs.run("/S")

    assert (result.returncode, result.stderr) == (0, b"")
    out = result.stdout.replace(b"\r\n", b"")
    assert not [c for c in out if c < 0x20 or c == 0x7F], result.stdout
    lines = transcript_lines(result.stdout)
    for line in ["    GONE^?.ZIP not found.",
                 "B^[[2J.ZIP    - UTILS",   # the stored name is 12 characters, blanks included
                 "  REFUSED: \"B^[[2J.ZIP\" is not a plain file name; the entry stays in the TIC area.",
                 "OK.ZIP       - NEW^GAREA",
                 "  REFUSED: tick area name \"NEW^GAREA\" is not a plain directory name; "
                 "the entry stays in the TIC area.",
                 "GONE^?.ZIP    - N^JERROR: x",
                 "  SKIPPING: X^G.ZIP      "]:
        assert line in lines, "\n".join(lines)
    assert not any(line.startswith("ERROR") for line in lines)
    # Stored data stays as it was.
    assert "1:B\x1b[2J.ZIP" in list_summary(bbs.list_path("FE000001.DBF"))
