"""quillon /S stopped by a signal, and the summary line that ends every sort."""
import os
import signal
import subprocess
import tempfile

import pytest

from bbs_fixture import (entries, entry, hold_lock, list_summary, marked, summary_lines, transcript_lines,
                         all_transcript_lines)


def test_the_summary_counts_a_placement_a_new_area_a_refusal_an_error_and_an_unknown_area(make_bbs):
    bbs = make_bbs()
    bbs.write_filebone("AREA NEWAREA 0 ! New things\nAREA ..\\OUT 0 ! escape\n")
    for name in ("A.ZIP", "N.ZIP", "R.ZIP", "D.ZIP", "U.ZIP"):
        bbs.put_file("TIC/" + name, 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("A.ZIP", [marked("placed", "UTILS")]),
        entry("N.ZIP", [marked("a new area", "NEWAREA")]),
        entry("R.ZIP", [marked("refused", "..\\OUT")]),
        entry("D.ZIP", [marked("an error", "DEFAULT")]),
        entry("U.ZIP", [marked("unknown", "NOWHERE")])))
    result = bbs.run("/S", "/S")
    assert result.returncode == 0, result.stderr
    assert summary_lines(result.stdout) == [
        "Summary: 2 placed, 1 new areas, 1 refused, 1 failed, 3 left in the TIC area, <S> s",
        "Summary: 0 placed, 0 new areas, 1 refused, 1 failed, 3 left in the TIC area, <S> s"]
    lines = all_transcript_lines(result.stdout)
    assert lines[-1].startswith("Summary: ")
    second = lines.index("", 1)                         # the second sort starts with an empty line
    assert lines[second - 1].startswith("Summary: 2 placed")


def test_a_sort_that_an_error_ends_ends_with_its_summary(make_bbs):
    bbs = make_bbs()
    bbs.write_filebone("AREA NEWAREA 0 ! New things\n")
    for name in ("A.ZIP", "N.ZIP", "B.ZIP"):
        bbs.put_file("TIC/" + name, 10)
    os.unlink(bbs.host("AREAS/TICFILES.DBF"))           # the file-area table new areas are added to
    bbs.write_list("FE000001.DBF", entries(entry("A.ZIP", [marked("a", "UTILS")]),
                                           entry("N.ZIP", [marked("n", "NEWAREA")]),
                                           entry("B.ZIP", [marked("b", "UTILS")])))
    result = bbs.run("/S")
    assert result.returncode == 1
    assert "TICFILES.DBF cannot be opened." in result.stderr.decode()
    assert all_transcript_lines(result.stdout)[-1].startswith("Summary: ")
    assert summary_lines(result.stdout) == [
        "Summary: 1 placed, 0 new areas, 0 refused, 0 failed, 2 left in the TIC area, <S> s"]


@pytest.mark.parametrize("signal_number, status", [(signal.SIGTERM, 143), (signal.SIGINT, 130), (signal.SIGHUP, 129)])
def test_a_signal_stops_the_sort_after_the_file_in_hand(make_bbs, signal_number, status):
    bbs = make_bbs()
    bbs.write_filebone("AREA NEWAREA 0 ! New things\n")
    first = ["U%02d.ZIP" % n for n in range(5)]
    rest = ["V%02d.ZIP" % n for n in range(20)]
    for name in first + ["N.ZIP"] + rest:
        bbs.put_file("TIC/" + name, 10)
    bbs.write_list("FE000001.DBF", entries(*[entry(n, [marked(n, "UTILS")]) for n in first],
                                           entry("N.ZIP", [marked("n", "NEWAREA")]),
                                           *[entry(n, [marked(n, "UTILS")]) for n in rest]))
    # The new area needs the BBS's settings table: held locked, the sort waits there with N.ZIP in hand.
    release = tempfile.mktemp(prefix="qrelease", dir="/tmp")
    holder = hold_lock(bbs.host("CTL/_GSET.DBF"),
                       "import os\nwhile not os.path.exists(%r): time.sleep(0.02)\n" % release)
    sort = subprocess.Popen([os.path.join(bbs.prog, "quillon"), "/S"], cwd=bbs.elsewhere, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        seen = b""
        while b"*NEW AREA*  NEWAREA" not in seen:
            line = sort.stdout.readline()
            assert line, seen
            seen += line
        os.kill(sort.pid, signal_number)
        open(release, "w").close()
        out, err = sort.communicate(timeout=60)
    finally:
        if sort.poll() is None:
            sort.kill()
        holder.wait(timeout=10)
        if os.path.exists(release):
            os.unlink(release)
    stdout = seen + out
    assert sort.returncode == status, err
    lines = transcript_lines(stdout)
    assert "STOPPED: the files not yet sorted stay in the TIC area." in lines
    assert not any(l.startswith("V00.ZIP") for l in lines)
    assert summary_lines(stdout) == ["Summary: 6 placed, 1 new areas, 0 refused, 0 failed, 20 left in the TIC area, <S> s"]
    assert all_transcript_lines(stdout)[-1].startswith("Summary: ")
    # Every handled file is listed where it is; the rest is still in the TIC area; no working copy is left.
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:" + n for n in first]
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:N.ZIP"]
    assert list_summary(bbs.list_path("FE000001.DBF")) == ["1:" + n for n in rest]
    assert all(bbs.exists("UTILS/" + n) for n in first) and bbs.exists("NEWAREA/N.ZIP")
    assert all(bbs.exists("TIC/" + n) for n in rest)
    leftovers = [f for d in range(10) for f in os.listdir(bbs.host("DIRFILES/%d" % d)) if not f.endswith(".DBF")]
    assert leftovers == []

    again = bbs.run("/S")
    assert again.returncode == 0, again.stderr
    assert summary_lines(again.stdout) == ["Summary: 20 placed, 0 new areas, 0 refused, 0 failed, 0 left in the TIC area, <S> s"]
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:" + n for n in sorted(first + rest)]
