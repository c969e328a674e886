"""quillon /S against other processes and failing file operations."""
import os
import shutil
import time

from bbs_fixture import entry, hold_lock, list_summary, marked, operations_of_a_run, read_table, transcript_lines


def test_a_working_copy_locked_by_another_process_makes_the_run_wait(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    working_copy = bbs.list_path("FE000002.DBF")[:-3] + "$$$"
    shutil.copy(bbs.list_path("FE000002.DBF"), working_copy)
    # Another program still working on the UTILS list: a POSIX lock on the FoxPro lock range, held by a
    # separate process for about two seconds.
    holder = hold_lock(working_copy, "time.sleep(2)\n")
    try:
        started = time.monotonic()
        result = bbs.run("/S", timeout=60)
        waited = time.monotonic() - started
    finally:
        holder.wait(timeout=30)

    assert result.returncode == 0, result.stderr
    assert waited >= 1.0
    assert "  Moving: B.ZIP to " + bbs.dirpath("UTILS") in transcript_lines(result.stdout)
    assert list_summary(bbs.list_path("FE000002.DBF")) == ["1:B.ZIP"]
    assert not os.path.exists(working_copy)


def test_a_new_area_takes_its_number_under_the_global_settings_lock(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_filebone("AREA NEWAREA 0 ! New\n")
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWAREA")]))
    settings = bbs.host("CTL/_GSET.DBF")
    # Another program hands out directory numbers meanwhile: it holds the lock, raises HIGHDIR to 10,
    # and lets go. Quillon must wait and number its area 11, not 3.
    holder = hold_lock(settings, "import dbf\n"
                                 "time.sleep(1.5)\n"
                                 "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_WRITE)\n"
                                 "with t[0] as r: r.highdir = 10\n"
                                 "t.close()\n"
                                 "time.sleep(0.5)\n")
    try:
        result = bbs.run("/S", timeout=60)
    finally:
        holder.wait(timeout=30)

    assert holder.returncode == 0
    assert result.returncode == 0, result.stderr
    assert "  Creating: " + bbs.home + "DIRFILES\\1\\FE000011.DBF" in transcript_lines(result.stdout)
    assert read_table(settings)[0]["HIGHDIR"] == 11
    assert list_summary(bbs.list_path("FE000011.DBF")) == ["1:N.ZIP"]


def _placement_world(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS"), "b 2"]))
    bbs.write_list("FE000002.DBF", entry("A.ZIP", ["a"]))
    bbs.put_file("UTILS/A.ZIP", 10)
    return bbs


def _list_state(bbs, list_name):
    path = bbs.list_path(list_name)
    if os.path.exists(path):
        return list_summary(path)
    # Given up between deleting the list and renaming the working copy: the working copy holds it.
    return list_summary(path[:-3] + "$$$")


def test_each_file_operation_of_a_run_failing_once_loses_nothing(make_bbs):
    operations = operations_of_a_run(_placement_world(make_bbs).root, "/S")
    assert len(operations) > 5

    for n in range(1, len(operations) + 1):
        bbs = _placement_world(make_bbs)
        result = bbs.run("/S", env={"QUILLON_FAIL_AT": str(n)})
        where = "operation %d (%s): exit %d %r" % (n, operations[n - 1], result.returncode, result.stdout[-300:])
        assert result.returncode in (0, 1), where
        assert bbs.exists("TIC/B.ZIP") or bbs.exists("UTILS/B.ZIP"), where
        assert bbs.exists("UTILS/A.ZIP"), where
        assert _list_state(bbs, "FE000001.DBF") in (["1:B.ZIP", "2:b 2"], []), where
        assert _list_state(bbs, "FE000002.DBF") in (
            ["1:A.ZIP"], ["1:A.ZIP", "1:B.ZIP", "2:b 2"]), where
        if _list_state(bbs, "FE000001.DBF") == []:
            # The entry left the TIC list only after it had arrived in the area's list.
            assert _list_state(bbs, "FE000002.DBF") == ["1:A.ZIP", "1:B.ZIP", "2:b 2"], where
        bbs.cleanup()
