"""The menu's "Sort TICs" in tmux: the transcript on a screen of its own and the menu back as it was, the
ERROR box, and the retry dialogue when a file list cannot be replaced."""
import os

import pytest

from bbs_fixture import SUMMARY, entry, entries, immutable_supported, list_summary, make_immutable, marked, transcript_lines
from interactive_program import (CLEARED, ENTRY_ROWS, HIGHLIGHT, MENU, SHADOW, highlighted_entry, quillon,  # noqa: F401
                                 send_and_wait_until_handled, wait_for_highlight, wait_for_menu, wait_until)

PRESS_ANY_KEY = "Press any key..."
NO_DEFAULT = 'Cannot sort TICs, no "DEFAULT" TIC area.'


def two_files(bbs):
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.put_file("TIC/B.ZIP", 2000)
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("B.ZIP", [marked("b", "UTILS"), "more about b"])))
    return bbs


def comparable(lines, bbs):
    return [line.replace(bbs.home, "<HOME>") for line in lines]


def test_the_transcript_gets_a_cleared_screen_and_the_menu_comes_back_as_it_was(make_bbs, quillon):
    # The same sort unattended, for the transcript the screen must show.
    twin = two_files(make_bbs())
    expected = comparable(transcript_lines(twin.run("/S").stdout), twin)

    bbs = two_files(make_bbs())
    p = quillon(bbs)
    wait_for_menu(p)
    p.send("Down")
    wait_for_highlight(p, 2)
    before = p.wait_stable()
    p.send("Enter")
    # The summary line that ends the transcript is wider than the screen: it takes two rows.
    p.wait_for_row(len(expected) + 2, PRESS_ANY_KEY)
    rows, attributes = p.wait_stable()
    shown = [row.rstrip() for row in rows[:len(expected)]]
    shown = [line if not line.startswith("AUTO-CLEANING: ") else "AUTO-CLEANING: <time>" for line in shown]
    assert comparable(shown, bbs) == expected
    assert SUMMARY.match(rows[len(expected)] + rows[len(expected) + 1].rstrip())
    assert rows[len(expected) + 2].rstrip() == PRESS_ANY_KEY
    assert all(row.strip() == "" for row in rows[len(expected) + 3:])
    assert all(a == CLEARED for row in attributes for a in row)

    p.send("x")
    wait_until(lambda: p.screen() == before, what="the desktop and menu as before")
    assert highlighted_entry(p) == 2
    assert p.cursor()[2] is False
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:A.ZIP", "1:B.ZIP", "2:more about b"]


def test_a_run_without_default_shows_the_error_box_and_the_menu_comes_back(make_bbs, quillon):
    bbs = make_bbs()
    bbs.tnames = [t for t in bbs.tnames if t["TICKAREA"] != "DEFAULT"]
    bbs.write_control_tables()
    p = quillon(bbs)
    before = wait_for_menu(p)
    p.send("2")
    p.wait_for_row(10, " " + PRESS_ANY_KEY)
    rows, attributes = p.wait_stable()
    assert rows[6][19:61] == "\u2554\u2550\u2561 ERROR \u255e" + "\u2550" * 30 + "\u2557"
    assert rows[7][19:61] == "\u2551" + " " * 40 + "\u2551"
    assert rows[8][19:61] == "\u2551 " + NO_DEFAULT[:39] + "\u2551"     # the blank takes one of the 40 columns
    assert rows[9][19:61] == "\u2551." + " " * 39 + "\u2551"
    assert rows[10][19:61] == "\u2551 " + PRESS_ANY_KEY + " " * 23 + "\u2551"
    assert rows[12][19:61] == "\u255a" + "\u2550" * 40 + "\u255d"
    assert all(attributes[r][c] == 0x4F for r in range(6, 13) for c in range(19, 61))
    assert attributes[7][61:63] == [SHADOW] * 2 and attributes[13][20:63] == [SHADOW] * 43
    # Around the box the screen was cleared for the transcript, which never started.
    assert all(row.strip() == "" for n, row in enumerate(rows) if not 6 <= n <= 12)
    assert attributes[0] == [CLEARED] * 80 and attributes[13][19] == CLEARED

    p.send("Enter")
    wait_for_highlight(p, 2)
    rows_after, attributes_after = p.wait_stable()
    assert rows_after == before[0]
    expected = [list(row) for row in before[1]]
    expected[ENTRY_ROWS[1]][22:43] = [MENU] * 21
    expected[ENTRY_ROWS[2]][22:34] = [HIGHLIGHT] * 12
    assert attributes_after == expected
    p.send("Escape")
    assert p.exit_status() == 0


@pytest.mark.skipif(not immutable_supported(), reason="needs chattr +i (CAP_LINUX_IMMUTABLE on ext2/3/4, xfs, btrfs)")
@pytest.mark.parametrize("give_up", [True, False])
def test_a_list_that_cannot_be_replaced_opens_the_retry_dialogue(make_bbs, quillon, give_up):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    tic_list = bbs.list_path("FE000001.DBF")
    working_copy = tic_list[:-3] + "$$$"
    # Even root cannot delete an immutable file: the TIC list cannot be replaced at the end of the walk.
    make_immutable(tic_list)
    try:
        p = quillon(bbs)
        wait_for_menu(p)
        p.send("2")
        p.wait_for_text("Press any key to retry.", timeout=20)
        rows, attributes = p.wait_stable()
        os2_list = bbs.home + "DIRFILES\\1\\FE000001.DBF"
        assert rows[8][9:71] == "\u2554" + "\u2550" * 60 + "\u2557"
        assert rows[9][10:70] == " " * 60
        assert rows[10][10:70] == (" Unable to close " + os2_list).ljust(60)
        assert rows[11][10:70] == " Operation not permitted".ljust(60)
        assert rows[12][10:70] == " Press any key to retry.  <ESC> to abort.".ljust(60)
        assert rows[15][9:71] == "\u255a" + "\u2550" * 60 + "\u255d"
        assert all(attributes[r][c] == 0x4F for r in range(8, 16) for c in range(9, 71))

        if give_up:
            p.send("Escape")
        else:
            send_and_wait_until_handled(p, "r")           # still immutable: asked again
            assert p.rows()[12][10:70] == " Press any key to retry.  <ESC> to abort.".ljust(60)
            make_immutable(tic_list, False)
            p.send("r")
        p.wait_for_text(PRESS_ANY_KEY, timeout=20)
        rows = p.wait_stable()[0]
        assert not any("Unable to close" in row for row in rows)
        assert any(row.startswith("B.ZIP") for row in rows)
    finally:
        make_immutable(tic_list, False)

    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]
    if give_up:
        # The list is as it was; the working copy, without the placed entry, stays beside it.
        assert list_summary(tic_list) == ["1:B.ZIP"]
        assert list_summary(working_copy) == []
    else:
        assert list_summary(tic_list) == []
        assert not os.path.exists(working_copy)
    p.send("x")
    wait_for_menu(p)
    p.send("Escape")
    assert p.exit_status() == 0
