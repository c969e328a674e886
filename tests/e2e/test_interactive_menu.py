"""The interactive program in tmux: desktop and main menu, moving through it, leaving it, the configuration
editor, and configuration errors."""
import os
import time

from bbs_fixture import entry, marked, read_table
from interactive_program import (DESKTOP, HIGHLIGHT, MENU, SHADE, SHADOW, STATUS, STATUS_LINE, highlighted_entry,
                                 quillon, wait_for_highlight, wait_for_menu, wait_until)  # noqa: F401

EDITOR_TITLE = "Quillon Configuration"


def test_the_desktop_carries_the_banner_and_the_menu_its_two_entries(make_bbs, quillon):
    p = quillon(make_bbs())
    rows, attributes = wait_for_menu(p)
    assert p.display("#{pane_width}x#{pane_height}") == "80x25"
    for n in [n for n in range(24) if not 8 <= n <= 13]:
        assert rows[n] == SHADE * 80, n
        if n != 14:
            assert attributes[n] == [DESKTOP] * 80, n
    assert rows[24] == STATUS_LINE
    assert attributes[24] == [STATUS] * 80
    assert rows[8][20:60] == "\u2554\u2550\u2561 Quillon Main Menu \u255e" + "\u2550" * 16 + "\u2557"
    assert rows[9][20:60] == "\u2551" + " " * 38 + "\u2551"
    assert rows[10][20:60] == "\u2551 1. Edit Configuration" + " " * 16 + "\u2551"
    assert rows[11][20:60] == "\u2551 2. Sort TICs" + " " * 25 + "\u2551"
    assert rows[13][20:60] == "\u255a" + "\u2550" * 38 + "\u255d"
    assert attributes[10][22:43] == [HIGHLIGHT] * 21          # "1. Edit Configuration"
    assert attributes[10][43] == MENU and attributes[11][22:34] == [MENU] * 12
    assert attributes[8][20] == MENU and attributes[13][59] == MENU
    # The shadow: two columns right from the second row, one row below from the second column.
    assert attributes[8][60] == DESKTOP and attributes[9][60:62] == [SHADOW] * 2 and attributes[13][61] == SHADOW
    assert attributes[14][20] == DESKTOP and attributes[14][21:62] == [SHADOW] * 41 and attributes[14][62] == DESKTOP
    assert rows[14][21] == SHADE
    assert p.cursor()[2] is False
    assert p.display("#{alternate_on}") == "0"


def test_arrows_wrap_and_a_digit_runs_its_entry(make_bbs, quillon):
    p = quillon(make_bbs())
    wait_for_menu(p)
    assert highlighted_entry(p) == 1
    for key, entry in [("Down", 2), ("Down", 1), ("Up", 2), ("Up", 1)]:
        p.send(key)
        wait_for_highlight(p, entry)
    p.send("Down")
    wait_for_highlight(p, 2)
    p.send("1")                                           # runs entry 1 wherever the highlight is
    p.wait_for_text(EDITOR_TITLE)
    p.send("Escape")
    p.wait_for_text("Save changes (Y/N)?")
    p.send("n")
    wait_until(lambda: EDITOR_TITLE not in "".join(p.rows()), what="the editor to close")
    wait_for_highlight(p, 1)


def test_escape_ends_with_exit_code_0_and_leaves_the_last_screen(make_bbs, quillon):
    p = quillon(make_bbs())
    before = wait_for_menu(p)
    p.send("Escape")
    assert p.exit_status() == 0
    assert p.screen() == before
    assert p.terminal_modes_kept()
    assert p.cursor()[2] is True                          # the normal cursor is back


def test_a_configuration_error_at_start_ends_with_the_message_on_the_next_line(make_bbs, quillon):
    bbs = make_bbs()
    bbs.write_config(" 0.500", bbs.home, "TICFILES")
    p = quillon(bbs, "/S")                                # the configuration is checked before the command line
    assert p.exit_status() == 1
    rows = p.rows()
    assert rows[0].strip() == "" and rows[1].rstrip() == "REVISION"
    assert all(row.strip() == "" for row in rows[2:])


def test_an_error_in_the_editor_ends_the_program_below_the_menu(make_bbs, quillon):
    bbs = make_bbs()
    p = quillon(bbs)
    wait_for_menu(p)
    cursor_row = p.cursor()[1]
    os.remove(os.path.join(bbs.prog, "CTL", "_GSET.DBF"))     # loaded at start, gone when the editor opens it
    p.send("1")
    assert p.exit_status() == 1
    rows = p.rows()
    assert rows[cursor_row + 1].startswith("CTL\\_GSET.DBF cannot be opened.")
    assert rows[0] == SHADE * 80 and rows[24] == STATUS_LINE   # the last screen stays


def open_editor(p):
    wait_for_menu(p)
    p.send("1")
    p.wait_for_row(2, EDITOR_TITLE)
    return p.wait_stable()


def test_the_editor_shows_two_labelled_fields_on_cyan(make_bbs, quillon):
    bbs = make_bbs()
    p = quillon(bbs)
    rows, attributes = open_editor(p)
    assert rows[2][1:79] == "\u2554\u2550\u2561 Quillon Configuration \u255e" + "\u2550" * 50 + "\u2557"
    assert rows[3][1:20] == "\u2551 <ESC> to return  "
    assert rows[5][1:33] == "\u2551        Path to VELSETUP.EXE:  "
    assert rows[6][1:33] == "\u2551  File Area for new TIC dirs:  "
    assert rows[5][33:78] == bbs.home.ljust(45)
    assert rows[6][33:41] == "TICFILES"
    assert attributes[2][1] == 0x3F and attributes[3][3] == 0x3F
    assert attributes[5][3:33] == [0x3E] * 30             # labels: the menu's yellow, on cyan
    assert attributes[5][33:78] == [0x74] * 45 and attributes[6][33:41] == [0x74] * 8
    assert attributes[6][41] == 0x3F
    assert p.cursor() == (33, 5, True)


def test_the_home_path_gets_its_backslash_and_y_stores_both_fields(make_bbs, quillon):
    bbs = make_bbs()
    bbs.write_config(" 1.000", "", "TICFILES")               # as a first start leaves it
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    p = quillon(bbs)
    open_editor(p)
    p.send_literal(bbs.home[:-1])                           # the first key replaces the old value
    p.send("Enter")
    wait_until(lambda: p.cursor()[:2] == (33, 6), what="the cursor in the file area")
    p.send("Enter")                                         # from the last field back to the first
    p.wait_for_row(5, bbs.home + " ")
    assert p.cursor()[1] == 5                                # editing the home path again
    p.send("Escape")
    p.wait_for_row(5, "\u2551 Save changes (Y/N)? ")
    rows, attributes = p.wait_stable()
    assert rows[3][27:52] == "\u2554" + "\u2550" * 23 + "\u2557" and rows[7][27:52] == "\u255a" + "\u2550" * 23 + "\u255d"
    assert attributes[5][28:51] == [0x2F] * 23
    assert p.cursor() == (49, 5, True)
    p.send("x")                                             # only Y, N, y and n answer
    p.send("Escape")
    time.sleep(0.2)                                         # a person's pause: Escape and y within the
    p.send("y")                                             # Escape timeout would be one key, Alt+Y
    wait_until(lambda: EDITOR_TITLE not in "".join(p.rows()), what="the editor to close")
    assert read_table(os.path.join(bbs.prog, "CTL", "_GSET.DBF")) == [
        {"REVISION": 1.0, "VELSETPATH": bbs.home, "TICAREA": "TICFILES"}]
    # The program works with the new setting at once.
    p.send("2")
    p.wait_for_text("Press any key...")
    assert "B.ZIP" in "".join(p.rows())


def test_n_stores_nothing(make_bbs, quillon):
    bbs = make_bbs()
    before = read_table(os.path.join(bbs.prog, "CTL", "_GSET.DBF"))
    p = quillon(bbs)
    open_editor(p)
    p.send_literal("D:\\ELSEWHERE")
    p.send("Enter")
    p.send_literal("OTHER")
    p.send("Escape")
    p.wait_for_text("Save changes (Y/N)?")
    p.send("n")
    wait_until(lambda: EDITOR_TITLE not in "".join(p.rows()), what="the editor to close")
    wait_for_highlight(p, 1)
    assert read_table(os.path.join(bbs.prog, "CTL", "_GSET.DBF")) == before
    p.send("1")                                             # the settings in memory are unchanged too
    p.wait_for_row(2, EDITOR_TITLE)
    p.wait_for_row(5, bbs.home + " ")
    p.wait_for_row(6, "TICFILES ")
