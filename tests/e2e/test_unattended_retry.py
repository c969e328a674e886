"""The retry question when a file list cannot be replaced: a key at a terminal, timed retries under cron.
A replacement is made to fail once with QUILLON_FAIL_AT on the rename of the list's working copy."""
import os
import shutil
import time

import pytest

from bbs_fixture import (entry, immutable_supported, list_summary, make_immutable, marked, operations_of_a_run,
                         transcript_lines)
from interactive_program import quillon  # noqa: F401


def _world(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    return bbs


def _rename_of_utils_list(make_bbs):
    """The number of the file operation that puts the UTILS list's working copy in place."""
    for line in operations_of_a_run(_world(make_bbs).root, "/S"):
        number, operation, rest = line.split(" ", 2)
        # The first rename that makes a file the UTILS list (from its working copy, directly or through a
        # ready copy).
        if operation in ("rename", "replace") and " -> " in rest and rest.endswith("FE000002.DBF"):
            return int(number)
    raise AssertionError("no rename of the UTILS list in the log")


def test_under_cron_a_failed_replacement_is_retried_a_second_later(make_bbs):
    failing = _rename_of_utils_list(make_bbs)
    bbs = _world(make_bbs)
    started = time.monotonic()
    result = bbs.run("/S", env={"QUILLON_FAIL_AT": str(failing)})
    assert result.returncode == 0, result.stderr
    assert time.monotonic() - started >= 0.9
    list_path = bbs.home + "DIRFILES\\2\\FE000002.DBF"
    assert (" Unable to close " + list_path + ": Input/output error; retry 1 of 10 in a second."
            in transcript_lines(result.stdout))
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]
    assert not os.path.exists(bbs.list_path("FE000002.DBF")[:-3] + "$$$")


@pytest.mark.skipif(shutil.which("tmux") is None, reason="needs tmux")
@pytest.mark.parametrize("key, replaced", [("r", True), ("Escape", False)])
def test_at_a_terminal_one_key_answers(make_bbs, quillon, key, replaced):
    failing = _rename_of_utils_list(make_bbs)
    bbs = _world(make_bbs)
    pane = quillon(bbs, "/S", environment={"QUILLON_FAIL_AT": str(failing)})
    pane.wait_for_text("Press any key to retry.", timeout=20)
    screen = "\n".join(pane.rows())
    assert " Unable to close " + bbs.home + "DIRFILES\\2\\FE000002.DBF" in screen
    assert " Input/output error" in screen
    pane.send(key)
    exit_status = pane.exit_status(timeout=20)
    screen_at_end = "\n".join(pane.rows())
    working_copy = bbs.list_path("FE000002.DBF")[:-3] + "$$$"
    if replaced:
        assert exit_status == 0
        assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]
        assert not os.path.exists(working_copy)
    else:
        # Given up: whatever is left, the file and its listing are not parted. Either the file is back in
        # the TIC area with its entry, or a list in the UTILS list directory (the list or the working
        # copy kept beside it) holds its entry.
        assert exit_status in (0, 1)
        if bbs.exists("TIC/B.ZIP"):
            assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:B.ZIP"], screen_at_end
        else:
            assert bbs.exists("UTILS/B.ZIP")
            kept = [p for p in (bbs.list_path("FE000002.DBF"), working_copy) if os.path.exists(p)]
            assert any("1:B.ZIP" in list_summary(p) for p in kept), screen_at_end


@pytest.mark.skipif(not immutable_supported(), reason="needs chattr +i (CAP_LINUX_IMMUTABLE)")
def test_under_cron_an_area_list_that_stays_unreplaceable_sends_the_file_back(make_bbs):
    bbs = _world(make_bbs)
    area_list = bbs.list_path("FE000002.DBF")
    make_immutable(area_list)      # not even root can rename over it
    try:
        result = bbs.run("/S")
    finally:
        make_immutable(area_list, False)
    assert result.returncode == 0, result.stderr
    list_path = bbs.home + "DIRFILES\\2\\FE000002.DBF"
    lines = transcript_lines(result.stdout)
    assert lines[-2:] == [
        " Unable to close " + list_path + ": Operation not permitted; gave up after 10 retries; "
        "the list stays as it was.",
        "  Moved back: " + bbs.dirpath("TIC") + "B.ZIP stays in the TIC area."]
    assert bbs.exists("TIC/B.ZIP") and not bbs.exists("UTILS/B.ZIP")
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:B.ZIP"]
    assert list_summary(area_list) == []
    assert sorted(os.listdir(os.path.dirname(area_list))) == ["FE000002.DBF"]
