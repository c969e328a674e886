"""The UI on a real terminal: the demo program in tmux at 80x25, read back with capture-pane."""
import os
import signal
import subprocess

import pytest

from tmux_pane import Pane, wait_until

DEMO = os.path.join(os.environ.get("QUILLON_BUILD", "build"), "demo", "ui", "ui_demo")
SHADE = "\u2591"
DESKTOP = 0x79
STATUS = 0x74
BOX = 0x1E
HIGHLIGHT = 0x7F
SHADOW = 0x08
FAILURE = 'Cannot sort TICs, no "DEFAULT" TIC area.'


@pytest.fixture
def pane(tmp_path):
    panes = []

    def start(arguments="", width=80, height=25):
        p = Pane(tmp_path, DEMO + (" " + arguments if arguments else ""), width, height)
        panes.append(p)
        return p

    yield start
    for p in panes:
        p.close()


def menu(pane):
    p = pane()
    p.wait_for_text("6. Fail")
    assert p.display("#{pane_width}x#{pane_height}") == "80x25"
    return p


def test_desktop_menu_box_highlight_and_shadow(pane):
    p = menu(pane)
    rows = p.rows()
    attributes = p.attributes()
    assert rows[0] == SHADE * 80
    assert all(a == DESKTOP for a in attributes[0])
    assert rows[24].startswith(" Quillon UI demo  \u2502  Sorts FidoNet TIC files into the BBS file areas")
    assert all(a == STATUS for a in attributes[24])
    assert rows[8][20:60] == "\u2554\u2550\u2561 Demo \u255e" + "\u2550" * 29 + "\u2557"
    assert rows[10][20:40] == "\u2551 1. Error box      "
    assert rows[17][20:60] == "\u255a" + "\u2550" * 38 + "\u255d"
    assert attributes[8][20] == BOX
    assert attributes[10][22:34] == [HIGHLIGHT] * 12      # "1. Error box"
    assert attributes[10][34] == BOX
    assert attributes[11][22] == BOX
    # The shadow: two columns right from the second row, one row below from the second column.
    assert attributes[8][60] == DESKTOP and attributes[9][60] == SHADOW and attributes[17][61] == SHADOW
    assert attributes[18][20] == DESKTOP and attributes[18][21] == SHADOW and attributes[18][61] == SHADOW
    assert rows[18][21] == SHADE                           # darkened, not erased
    assert p.cursor()[2] is False                          # the menu hides the cursor
    assert p.display("#{alternate_on}") == "0"


def test_arrows_move_the_highlight_and_wrap(pane):
    p = menu(pane)
    p.send("Up")
    wait_until(lambda: p.attributes()[15][22] == HIGHLIGHT, what="highlight on the last entry")
    assert p.attributes()[10][22] == BOX
    p.send("Down")
    wait_until(lambda: p.attributes()[10][22] == HIGHLIGHT, what="highlight back on the first entry")


KEY_CASES = [
    (["Up"], 18432), (["Down"], 20480), (["Left"], 19200), (["Right"], 19712),
    (["Home"], 18176), (["End"], 20224), (["PPage"], 18688), (["NPage"], 20736),
    (["IC"], 20992), (["DC"], 21248), (["F1"], 15104), (["F5"], 16128), (["F10"], 17408),
    (["F11"], 34048), (["F12"], 34304), (["Enter"], 13), (["BSpace"], 8), (["C-y"], 25),
    (["Tab"], 9), (["BTab"], 3840), (["a"], 97),
    (["-l", "\u00e9"], 130), (["-l", "\u00df"], 225),
    (["-H", "1b", "5b", "48"], 18176),         # xterm Home
    (["-H", "1b", "5b", "37", "7e"], 18176),   # rxvt Home
    (["-H", "1b", "5b", "5b", "41"], 15104),   # Linux console F1
    (["-H", "1b", "4f", "53"], 15872),         # F4 in SS3 form
    (["-H", "1b", "5b", "31", "3b", "35", "43"], 19712),   # Ctrl-Right: the modifier is ignored
]


def test_keys_arrive_as_pc_codes(pane):
    p = menu(pane)
    p.send("4")
    p.wait_for_text("Key codes")
    expected = ""
    for keys, code in KEY_CASES:
        p.tmux("send-keys", "-t", "t", *keys)
        expected += "[{}] ".format(code)
        wait_until(lambda: expected.strip() in "".join(r[10:70] for r in p.rows()[4:19]),
                   what="key code {} for {}".format(code, keys))
    p.send("Escape")   # a lone Escape arrives as Escape and closes the box
    wait_until(lambda: "\u2561 Key codes" not in "".join(p.rows()), what="the box to close")
    assert p.rows()[10][20:40] == "\u2551 1. Error box      "


def test_error_box_and_screen_restored(pane):
    p = menu(pane)
    before = p.wait_stable()
    p.send("1")
    p.wait_for_text("ERROR")
    rows = p.rows()
    attributes = p.attributes()
    assert rows[6][19:30] == "\u2554\u2550\u2561 ERROR \u255e"
    assert rows[8][19:61] == "\u2551 " + FAILURE[:39] + "\u2551"
    assert rows[9][19:22] == "\u2551.\u0020"
    assert rows[10][20:36] == " Press any key.."
    assert attributes[8][30] == 0x4F and attributes[6][19] == 0x4F
    assert attributes[10][61] == SHADOW and attributes[13][20] == SHADOW
    assert p.cursor()[:2] == (37, 10)                      # after " Press any key..."
    p.send("q")
    wait_until(lambda: "ERROR" not in "".join(p.rows()), what="the box to close")
    assert p.wait_stable() == before


def test_transcript_scrolls_through_the_screen_and_the_menu_comes_back(pane):
    p = menu(pane)
    p.send("Down")   # the entry run by its digit keeps the highlight afterwards
    wait_until(lambda: p.attributes()[11][22] == HIGHLIGHT, what="highlight on the second entry")
    before = p.wait_stable()
    p.send("2")
    p.wait_for_row(23, "Press any key...")
    rows = p.rows()
    assert rows[0].rstrip() == "Transcript line 8"
    assert rows[22].rstrip() == "Transcript line 30"
    assert rows[24].strip() == ""
    assert p.attributes()[0][0] == 0x0F
    assert p.cursor()[:2] == (0, 24)
    # The transcript went through the screen's model, not around it: no plain line ends reached the
    # terminal, and the replay agrees with what tmux shows.
    assert b"line 30\r" not in p.raw_output()
    assert_pyte_replay_matches(p)
    p.send("x")
    p.wait_for_text("6. Fail")
    assert p.wait_stable() == before


def test_input_field_editing(pane):
    p = menu(pane)
    p.send("3")
    p.wait_for_text("Name: ABC")
    assert p.cursor() == (26, 7, True)
    assert p.attributes()[7][26] == 0x74                   # red on light grey input area
    p.send("x")                                            # first key replaces the old value
    wait_until(lambda: p.row(7)[20:47] == "Name: x" + " " * 20, what="the value to be replaced")
    assert p.cursor() == (27, 7, True)
    assert b"\x1b[?25h\x1b[3 q" in p.raw_output()           # the normal (underline) cursor
    p.send("IC", "Home", "y", "Enter")                     # insert mode: y before x
    p.wait_for_text("Stored: [yx]")
    assert b"\x1b[?25h\x1b[1 q" in p.raw_output()           # the block cursor of insert mode
    p.send("Escape")
    p.wait_for_text("6. Fail")


def test_exit_leaves_the_last_screen_and_a_visible_cursor(pane):
    p = menu(pane)
    before = p.rows()
    p.send("Escape")
    assert p.exit_status() == 0
    assert p.terminal_modes_kept()
    assert p.rows()[:24] == before[:24]
    x, y, visible = p.cursor()
    assert visible
    assert (x, y) == (29, 15)                              # where the last write left it
    assert p.display("#{alternate_on}") == "0"


def test_error_reaching_main_is_reported_on_the_next_row(pane):
    p = menu(pane)
    p.send("6")
    assert p.exit_status() == 1
    assert p.terminal_modes_kept()
    assert p.rows()[16].startswith("The demo failed on purpose.")
    assert p.cursor()[2]


def test_sigterm_gives_the_terminal_back(pane):
    p = menu(pane)
    os.kill(p.program_pid(), signal.SIGTERM)
    assert p.exit_status() == 128 + signal.SIGTERM
    assert p.terminal_modes_kept()
    assert p.cursor()[2]
    assert "6. Fail" in p.rows()[15]


def test_a_vanished_terminal_ends_the_program(pane):
    p = menu(pane)
    pid = p.program_pid()
    p.close()   # the terminal goes away while the menu waits for a key
    wait_until(lambda: not os.path.exists("/proc/{}".format(pid)) or
               open("/proc/{}/stat".format(pid)).read().split()[2] == "Z", what="the program to end")


def test_terminal_too_small_is_refused_clearly(pane):
    p = pane(width=70, height=20)
    assert p.exit_status() == 1
    assert p.terminal_modes_kept()
    text = "".join(p.rows())
    assert "70 columns and 20 rows" in text and "at least 80 columns and 25 rows" in text
    assert b"\x1b[2J" not in p.raw_output()


def test_unattended_mode_writes_plain_lines_only(pane):
    p = pane("/S")
    assert p.exit_status() == 1
    assert p.terminal_modes_kept()
    raw = p.raw_output().replace(b"\r\r\n", b"\r\n")   # the terminal's own CR before each LF
    assert b"\x1b" not in raw
    assert raw.endswith(b"  nothing to do\r\n\r\n" + FAILURE.encode())


def test_unattended_mode_with_redirected_output(pane, tmp_path):
    p = pane("/S > transcript.txt")
    assert p.exit_status() == 1
    with open(tmp_path / "transcript.txt", "rb") as f:
        assert f.read() == b"Sorting the TIC area\r\n  nothing to do\r\n"
    assert p.raw_output().endswith(b"\r\n" + FAILURE.encode())   # the report went to the terminal
    assert b"Sorting" not in p.raw_output()


def run_without_terminal(*arguments):
    return subprocess.run(["setsid", DEMO] + list(arguments), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=10)


def test_without_any_terminal_reports_go_to_standard_error():
    unattended = run_without_terminal("/S")
    assert unattended.returncode == 1
    assert unattended.stdout == b"Sorting the TIC area\r\n  nothing to do\r\n"
    assert unattended.stderr == b"\r\n" + FAILURE.encode()

    interactive = run_without_terminal()
    assert interactive.returncode == 1
    assert interactive.stdout == b""
    assert interactive.stderr.startswith(b"\r\nThere is no terminal")


def pyte_screen(raw):
    import pyte
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    stream.feed(raw)
    return screen


PYTE_COLOURS = {"black": 0, "red": 1, "green": 2, "brown": 3, "blue": 4, "magenta": 5, "cyan": 6, "white": 7}


def assert_pyte_replay_matches(p):
    """The raw bytes the program sent, replayed in pyte, give the screen tmux shows (blink aside)."""
    rows, attributes = p.wait_stable()
    screen = pyte_screen(p.raw_output())
    differences = []
    for y in range(25):
        for x in range(80):
            cell = screen.buffer[y][x]
            foreground = [0, 4, 2, 6, 1, 5, 3, 7][PYTE_COLOURS[cell.fg]] + (8 if cell.bold else 0)
            background = [0, 4, 2, 6, 1, 5, 3, 7][PYTE_COLOURS[cell.bg]]
            if cell.data != rows[y][x] or (foreground | background << 4) != attributes[y][x] & 0x7F:
                differences.append((x, y))
    assert differences == []
    assert (screen.cursor.x, screen.cursor.y) == p.cursor()[:2]


def test_raw_output_replays_to_the_same_screen_in_pyte(pane):
    p = menu(pane)
    p.send("1")
    p.wait_for_text("ERROR")
    assert_pyte_replay_matches(p)
    p.send("x")
    p.wait_for_text("6. Fail")
    p.send("5")
    p.wait_for_text("Colours")
    assert_pyte_replay_matches(p)
