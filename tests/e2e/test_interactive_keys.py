"""Keys as a terminal user expects them, in tmux: Alt keys, Ctrl-C, bracketed paste, Tab and Shift-Tab; the
transcript of "Sort TICs" read back, and shown on the screen while it goes to a redirected standard output."""
import os

import dbfread
import pytest

from bbs_fixture import entries, entry, hold_lock, immutable_supported, list_summary, make_immutable, marked, read_table
from interactive_program import (_key_reads, _waiting_for_input, highlighted_entry, quillon,  # noqa: F401
                                 wait_for_menu, wait_until)

EDITOR_TITLE = "Quillon Configuration"
PRESS_ANY_KEY = "Press any key..."
HOME_FIELD = (33, 5)
AREA_FIELD = (33, 6)


def handled(pane, action):
    """Runs `action` (keys sent to the pane) and returns once the program has read them and waits again."""
    pid = pane.program_pid()
    before = _key_reads(pid)
    action()
    wait_until(lambda: _key_reads(pid) > before and _waiting_for_input(pid), what="the input to be handled")


def open_editor(p):
    wait_for_menu(p)
    p.send("1")
    p.wait_for_row(2, EDITOR_TITLE)
    wait_until(lambda: p.cursor() == HOME_FIELD + (True,), what="the cursor in the first field")
    return p.wait_stable()


def paste(p, text):
    """A paste as the terminal delivers it: bracketed, since the program asked for that (-p)."""
    p.tmux("set-buffer", "-b", "q", "--", text)
    p.tmux("paste-buffer", "-p", "-r", "-b", "q", "-t", "t")


def settings(bbs):
    return read_table(os.path.join(bbs.prog, "CTL", "_GSET.DBF"))


@pytest.mark.parametrize("letter", ["y", "n", "Y"])
def test_alt_keys_in_the_form_neither_save_nor_discard(make_bbs, quillon, letter):
    bbs = make_bbs()
    before = settings(bbs)
    p = quillon(bbs)
    screen = open_editor(p)
    handled(p, lambda: p.send_bytes("1b", "%02x" % ord(letter)))     # Alt+letter: ESC and the letter at once
    assert p.wait_stable() == screen                                   # the form goes on, the field unchanged
    assert p.cursor() == HOME_FIELD + (True,)
    p.send("Tab")
    wait_until(lambda: p.cursor()[:2] == AREA_FIELD, what="the next field")
    p.send("Escape")
    p.wait_for_text("Save changes (Y/N)?")                             # only now is the question asked
    p.send("n")
    wait_for_menu(p)
    assert settings(bbs) == before


def test_tab_and_shift_tab_move_between_fields_as_down_and_up(make_bbs, quillon):
    p = quillon(make_bbs())
    open_editor(p)
    for key, field in [("Tab", AREA_FIELD), ("Tab", HOME_FIELD), ("BTab", AREA_FIELD), ("BTab", HOME_FIELD),
                       ("BTab", AREA_FIELD)]:
        p.send(key)
        wait_until(lambda: p.cursor()[:2] == field, what="%s to reach %s" % (key, field))


@pytest.mark.parametrize("where", ["menu", "form"])
def test_ctrl_c_ends_the_program_with_130_and_the_terminal_restored(make_bbs, quillon, where):
    p = quillon(make_bbs())
    screen = open_editor(p) if where == "form" else wait_for_menu(p)
    p.send("C-c")
    assert p.exit_status() == 130
    assert p.terminal_modes_kept()
    assert p.screen() == screen                                        # the last screen stays
    assert b"\x1b[?2004h" in p.raw_output() and p.raw_output().endswith(p.raw_output()[-40:])
    assert p.raw_output().rfind(b"\x1b[?2004l") > p.raw_output().rfind(b"\x1b[?2004h")   # paste mode off again


def test_a_paste_types_its_characters_into_the_field_and_never_acts_as_keys(make_bbs, quillon):
    bbs = make_bbs()
    p = quillon(bbs)
    open_editor(p)
    handled(p, lambda: paste(p, "\\srv\\new\r\nbbs\x1b[A\x1bz\u00e9\t!"))
    # The first pasted character replaced the old value, as a typed one does; line ends, Tab, ESC and the
    # Alt key's ESC are dropped; the bytes after them arrive as text.
    assert p.row(5)[33:78] == "\\srv\\newbbs[Az\u00e9!".ljust(45)
    assert p.cursor() == (33 + len("\\srv\\newbbs[Az\u00e9!"), 5, True)     # still in the first field
    p.send("Escape")
    p.wait_for_text("Save changes (Y/N)?")
    handled(p, lambda: paste(p, "y"))                                  # the question is no field: dropped
    assert "Save changes (Y/N)?" in "".join(p.rows())
    p.send("y")
    wait_for_menu(p)
    stored = dbfread.DBF(os.path.join(bbs.prog, "CTL", "_GSET.DBF"), encoding="cp437", load=True).records[0]
    assert stored["VELSETPATH"] == "\\srv\\newbbs[Az\u00e9!\\"


def test_a_paste_in_the_menu_is_dropped(make_bbs, quillon):
    bbs = make_bbs()
    bbs.put_file("TIC/A.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("A.ZIP", [marked("a", "UTILS")]))
    p = quillon(bbs)
    screen = wait_for_menu(p)
    handled(p, lambda: paste(p, "2\r"))
    assert p.wait_stable() == screen
    assert highlighted_entry(p) == 1
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:A.ZIP"]   # no sort ran
    p.send("Escape")
    assert p.exit_status() == 0


def many_files(bbs, count):
    names = ["F%03d.ZIP" % n for n in range(count)]
    for name in names:
        bbs.put_file("TIC/" + name, 10)
    bbs.write_list("FE000001.DBF", entries(*[entry(name, [marked(name, "UTILS")]) for name in names]))
    return names


def test_the_transcript_can_be_read_back_at_press_any_key(make_bbs, quillon):
    bbs = make_bbs()
    many_files(bbs, 20)
    p = quillon(bbs)
    wait_for_menu(p)
    p.send("Down")
    wait_until(lambda: highlighted_entry(p) == 2, what="the highlight on Sort TICs")
    menu = p.wait_stable()
    p.send("Enter")
    p.wait_for_row(23, PRESS_ANY_KEY)
    live = p.wait_stable()[0]
    # The summary line is longer than the screen is wide: it takes two rows.
    summary = live[21] + live[22].rstrip()
    assert summary.startswith("Summary: 20 placed, 0 new areas, 0 refused, 0 failed, 0 left in the TIC area, ")
    assert summary.endswith(" s")
    total = 1 + 4 + 2 * 20 + 1 + 2           # empty line, cleaning, two lines per file, sorting, summary

    p.send("Home")
    p.wait_for_row(24, " Lines 1-24 of %d " % total)
    rows = p.rows()
    assert rows[0].strip() == "" and rows[1].startswith("AUTO-CLEANING: ")
    assert rows[5].startswith("F000.ZIP     - UTILS") and rows[6].startswith("  Moving: F000.ZIP to ")
    assert "PgUp PgDn Up Down Home End" in rows[24]
    p.send("Down")
    p.wait_for_row(24, " Lines 2-25 of %d " % total)
    assert p.row(4).startswith("F000.ZIP")
    p.send("PgDn")                           # not beyond the end
    p.wait_for_row(24, " Lines 25-48 of %d " % total)
    assert p.row(21).startswith("Sorting: ") and p.row(22).startswith("Summary: 20 placed")
    assert not any(PRESS_ANY_KEY in row for row in p.rows())
    p.send("PgUp")                           # not beyond the start
    p.wait_for_row(24, " Lines 1-24 of %d " % total)
    p.send("Down")
    p.wait_for_row(24, " Lines 2-25 of %d " % total)
    p.send("Up")
    p.send("Up")
    p.wait_for_row(24, " Lines 1-24 of %d " % total)
    p.send("End")
    p.wait_for_row(24, " Lines 25-48 of %d " % total)

    p.send("x")                              # any other key: back to the menu as it was
    wait_until(lambda: p.screen() == menu, what="the menu as before")
    p.send("Escape")
    assert p.exit_status() == 0


def test_a_redirected_sort_shows_its_transcript_and_writes_it_to_the_file(make_bbs, quillon):
    bbs = make_bbs()
    many_files(bbs, 2)
    log = os.path.join(bbs.root, "transcript.log")
    p = quillon(bbs, "> " + log)
    wait_for_menu(p)
    p.send("2")
    p.wait_for_text(PRESS_ANY_KEY)
    rows = [row.rstrip() for row in p.wait_stable()[0]]
    with open(log, "rb") as f:
        written = f.read().decode("cp437")
    assert "\n" not in written.replace("\r\n", "")
    lines = written.split("\r\n")
    assert lines[-1] == ""
    # The file holds what the screen shows, lines longer than the screen unwrapped.
    wrapped = [l[at:at + 80] for l in lines[:-1] for at in (range(0, len(l), 80) if l else [0])]
    assert [l for l in wrapped if not l.startswith("AUTO-CLEANING")] == \
        [r for r in rows[:len(wrapped)] if not r.startswith("AUTO-CLEANING")]
    assert lines[-3].startswith("Summary: 2 placed") and lines[-2] == PRESS_ANY_KEY
    p.send("x")
    wait_for_menu(p)
    p.send("Escape")
    assert p.exit_status() == 0


@pytest.mark.skipif(not immutable_supported(), reason="needs chattr +i (CAP_LINUX_IMMUTABLE on ext2/3/4, xfs, btrfs)")
def test_ctrl_c_in_the_retry_dialogue_gives_up_as_escape(make_bbs, quillon):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    tic_list = bbs.list_path("FE000001.DBF")
    make_immutable(tic_list)
    try:
        p = quillon(bbs)
        wait_for_menu(p)
        p.send("2")
        p.wait_for_text("Press any key to retry.", timeout=20)
        p.send("C-c")
        p.wait_for_text(PRESS_ANY_KEY, timeout=20)
    finally:
        make_immutable(tic_list, False)
    assert list_summary(tic_list) == ["1:B.ZIP"]                     # given up: the list as it was
    assert list_summary(tic_list[:-3] + "$$$") == []
    p.send("x")
    wait_for_menu(p)
    p.send("Escape")
    assert p.exit_status() == 0


def test_ctrl_c_during_the_sort_stops_it_after_the_file_in_hand(make_bbs, quillon):
    bbs = make_bbs()
    bbs.write_filebone("AREA NEWAREA 0 ! New things\n")
    for name in ("A.ZIP", "N.ZIP", "B.ZIP"):
        bbs.put_file("TIC/" + name, 10)
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("N.ZIP", [marked("n", "NEWAREA")]),
                                           entry("B.ZIP", [marked("b", "UTILS")])))
    # The new area waits for the BBS's settings table, held here, with N.ZIP in hand.
    release = os.path.join(bbs.root, "release")
    holder = hold_lock(bbs.host("CTL/_GSET.DBF"), "import os\nwhile not os.path.exists(%r): time.sleep(0.02)\n" % release)
    try:
        p = quillon(bbs)
        wait_for_menu(p)
        p.send("2")
        p.wait_for_text("*NEW AREA*  NEWAREA")
        p.send("C-c")
    finally:
        open(release, "w").close()
        holder.wait(timeout=10)
    assert p.exit_status(timeout=20) == 130
    assert p.terminal_modes_kept()
    text = "\n".join(p.rows())
    assert "STOPPED: the files not yet sorted stay in the TIC area." in text
    assert "Summary: 2 placed, 1 new areas" in text and PRESS_ANY_KEY not in text
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:B.ZIP"]
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:N.ZIP"]


def test_a_blank_home_directory_is_reported_in_the_same_words_as_under_slash_s(make_bbs, quillon):
    bbs = make_bbs()
    bbs.write_config(" 1.000", "", "TICFILES")
    unattended = bbs.run("/S")
    assert unattended.returncode == 1
    message = unattended.stderr.decode().strip()
    assert message.startswith("No BBS home directory is configured")
    p = quillon(bbs)
    wait_for_menu(p)
    p.send("2")
    p.wait_for_text("Press any key...")
    box = " ".join(row[20:60].strip("\u2551 ") for row in p.wait_stable()[0][7:12])
    assert "".join(message.split()) in "".join(box.split())          # the box wraps at its edge
