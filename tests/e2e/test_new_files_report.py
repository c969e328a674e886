"""quillon /S --report FILE: the new-files report appended after each sort that placed files."""
import datetime
import os
import signal

from bbs_fixture import entries, entry, marked, operations_of_a_run
from test_dry_run import everything_at_once


def today():
    return datetime.date.today().strftime("%m/%d/%y")


def report_of(bbs, name="new.txt"):
    path = os.path.join(bbs.root, "elsewhere", name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def test_two_areas_one_new_with_an_overwrite_and_a_failure(make_bbs):
    bbs = make_bbs()
    everything_at_once(bbs)

    result = bbs.run("/S", "--report", "new.txt")   # relative: from the directory it was started in

    assert result.returncode == 0, result.stderr
    assert report_of(bbs) == (
        "New files received %s\r\n"
        "\r\n"
        "Area UTILS - Utilities\r\n"
        "\r\n"
        "B.ZIP              2048  03/15/24\r\n"
        "  Bee utility                                  Undefined Tick Area: utils\r\n"
        "  bee line 2\r\n"
        "A.ZIP              5000  03/15/24\r\n"
        "  New A                                        Undefined Tick Area: UTILS\r\n"
        "  new a 2\r\n"
        "\r\n"
        "Area NEWONE - New one (new area)\r\n"
        "\r\n"
        "N.ZIP               300  03/15/24\r\n"
        "  For a new area                               Undefined Tick Area: NEWONE\r\n"
        "\r\n" % today()).encode("cp437")

    # A sort that places nothing adds nothing.
    again = bbs.run("/S", "--report", os.path.join(bbs.root, "elsewhere", "new.txt"))
    assert again.returncode == 0, again.stderr
    assert report_of(bbs).count(b"New files received") == 1


def test_control_lines_of_a_message_are_neutralised(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/O.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("O.ZIP", [marked("Origin test", "UTILS"), " * Origin: Fake BBS (1:2/3)", "SEEN-BY: 1/1",
                        "---", "\x01PID: x"])))

    result = bbs.run("/S", "--report", "new.txt")

    assert result.returncode == 0, result.stderr
    lines = report_of(bbs).split(b"\r\n")
    assert lines[4:10] == [
        b"O.ZIP                10  03/15/24",
        b"  Origin test                                  Undefined Tick Area: UTILS",
        b"  * Origin: Fake BBS (1:2/3)",   # the table writer keeps no leading blank
        b"  SEEN-BY: 1/1",
        b"  ---",
        b"  \x01PID: x",
    ]
    assert not any(line.startswith((b"\x01", b"SEEN-BY:", b" * Origin:", b"---")) for line in lines)


def placed_names(report):
    """The file lines of every report in the file: names, in order."""
    names = []
    for line in (report or b"").split(b"\r\n"):
        if line and not line.startswith((b" ", b"Area ", b"New files received ")):
            names.append(line.split(b" ", 1)[0].decode())
    return names


def test_a_run_killed_before_its_lists_are_in_place_is_reported_by_the_next(make_bbs):
    probe = make_bbs()
    everything_at_once(probe)
    operations = operations_of_a_run(probe.root, "/S", "--report", "new.txt")
    # Just before the UTILS list is put in place: B.ZIP and A.ZIP have moved, no list names them yet.
    kill_at = next(int(line.split(" ", 1)[0]) for line in operations
                   if " replace " in line and line.upper().endswith("FE000002.DBF"))
    bbs = make_bbs()
    everything_at_once(bbs)
    killed = bbs.run("/S", "--report", "new.txt", env={"QUILLON_KILL_AT": str(kill_at)})
    assert killed.returncode == -signal.SIGKILL
    assert report_of(bbs) is None

    second = bbs.run("/S", "--report", "new.txt")

    assert second.returncode == 0, second.stderr
    assert sorted(placed_names(report_of(bbs))) == ["A.ZIP", "B.ZIP", "N.ZIP"]
    # The area the dead run created is announced as new by the run that completes its placements.
    assert b"Area NEWONE - New one (new area)\r\n" in report_of(bbs)


def test_a_run_killed_anywhere_loses_no_file_of_the_report_and_repeats_none(make_bbs):
    probe = make_bbs()
    everything_at_once(probe)
    count = len(operations_of_a_run(probe.root, "/S", "--report", "new.txt"))
    for kill_at in range(1, count + 1):
        bbs = make_bbs()
        everything_at_once(bbs)
        killed = bbs.run("/S", "--report", "new.txt", env={"QUILLON_KILL_AT": str(kill_at)})
        assert killed.returncode == -signal.SIGKILL, kill_at
        for _ in range(2):
            result = bbs.run("/S", "--report", "new.txt")
            assert result.returncode == 0, (kill_at, result.stderr)
        assert sorted(placed_names(report_of(bbs))) == ["A.ZIP", "B.ZIP", "N.ZIP"], kill_at
        bbs.cleanup()
