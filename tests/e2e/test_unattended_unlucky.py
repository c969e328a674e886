"""quillon /S when luck runs out: a transcript nobody can receive, failures that must be reported once
and only where they happened, names carrying control characters, a first start that is cut short."""
import os
import subprocess

import pytest

from bbs_fixture import entry, list_summary, marked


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
