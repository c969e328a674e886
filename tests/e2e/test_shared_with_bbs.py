"""quillon /S while a second process behaves as the BBS does with the same tables: it updates and appends
under its FoxPro locks, holds a list open, holds locks through a whole run. Whatever it does, its edits and
the run's placements are both there afterwards. The moments are chosen with a stop point (QUILLON_STOP_AT),
not with delays."""
import os
import signal

import pytest

from bbs_fixture import (entries, entry, hold_lock, list_summary, marked, operations_of_a_run, read_table,
                         transcript_lines)
from bbs_process import BbsProcess, finish, read_until, resume, start_run, wait_until_stopped

# The first list copied is the TIC list's (when the run opens); the second is the UTILS list's, for the
# placement of B.ZIP.
TARGET_COPIED = "list-copied:2"


def _world(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS"), "b 2"]))
    bbs.put_file("UTILS/A.ZIP", 10)
    bbs.put_file("UTILS/C.ZIP", 10)
    bbs.write_list("FE000002.DBF", entries(entry("A.ZIP", ["a"], downloads=1), entry("C.ZIP", ["c"])))
    return bbs


@pytest.fixture
def bbs_process():
    process = BbsProcess()
    yield process
    process.close()


def _downloads(path, name):
    return [r["DLCOUNT"] for r in read_table(path) if r["ENTRYTYPE"] == 1 and r["DOSNAME"] == name]


@pytest.mark.parametrize("let_go_before_replacement", [True, False])
def test_a_download_counted_under_the_table_lock_during_a_run_is_kept(make_bbs, bbs_process,
                                                                        let_go_before_replacement):
    bbs = _world(make_bbs)
    target = bbs.list_path("FE000002.DBF")
    run = start_run(bbs, stop_at=TARGET_COPIED)
    wait_until_stopped(run)
    # Between the copy and the replacement: a caller downloads A.ZIP, the BBS counts it under its lock.
    bbs_process.do("lock", target)
    bbs_process.do("update", target, "A.ZIP", 7)
    if let_go_before_replacement:
        bbs_process.do("release", target)
    resume(run)
    seen = []
    if not let_go_before_replacement:
        # The list is not replaced while the BBS holds it; once it lets go, the retry goes through.
        line = read_until(run, "locked by another process", seen)
        assert line.startswith(" Unable to close " + bbs.home + "DIRFILES\\2\\FE000002.DBF: ")
        assert "1:B.ZIP" not in list_summary(target)
        bbs_process.do("release", target)
    assert finish(run, seen) == 0
    assert any("changed since it was copied" in line for line in seen), seen
    assert list_summary(target) == ["1:A.ZIP", "1:B.ZIP", "2:b 2", "1:C.ZIP"]
    assert _downloads(target, "A.ZIP") == [7]
    assert os.path.exists(bbs.host("UTILS/B.ZIP"))
    assert list_summary(bbs.list_path("FE000001.DBF")) == []


def test_an_upload_appended_under_the_header_lock_during_a_run_is_kept(make_bbs, bbs_process):
    bbs = _world(make_bbs)
    target = bbs.list_path("FE000002.DBF")
    bbs.put_file("UTILS/UP.ZIP", 10)
    run = start_run(bbs, stop_at=TARGET_COPIED)
    wait_until_stopped(run)
    bbs_process.do("lock-header", target)
    bbs_process.do("append", target, "UP.ZIP", "uploaded during the run")
    bbs_process.do("release", target)
    resume(run)
    seen = []
    assert finish(run, seen) == 0
    assert list_summary(target) == ["1:A.ZIP", "1:B.ZIP", "2:b 2", "1:C.ZIP", "1:UP.ZIP"]


def test_a_list_open_in_another_process_is_replaced_only_once_it_is_closed(make_bbs, bbs_process):
    bbs = _world(make_bbs)
    target = bbs.list_path("FE000002.DBF")
    run = start_run(bbs, stop_at=TARGET_COPIED)
    wait_until_stopped(run)
    # Open, no lock: a program (or Samba for an OS/2 client) that would go on writing into a replaced file.
    bbs_process.do("hold-open", target)
    inode = os.stat(target).st_ino
    resume(run)
    seen = []
    line = read_until(run, "in use by another process", seen)
    assert line.startswith(" Unable to close " + bbs.home + "DIRFILES\\2\\FE000002.DBF: ")
    assert os.stat(target).st_ino == inode
    bbs_process.do("release", target)
    assert finish(run, seen) == 0
    assert list_summary(target) == ["1:A.ZIP", "1:B.ZIP", "2:b 2", "1:C.ZIP"]


def test_lists_locked_through_a_whole_run_are_left_intact(make_bbs):
    bbs = _world(make_bbs)
    tic_list, target = bbs.list_path("FE000001.DBF"), bbs.list_path("FE000002.DBF")
    before = {path: open(path, "rb").read() for path in (tic_list, target)}
    holders = [hold_lock(path, "time.sleep(600)\n") for path in (tic_list, target)]
    try:
        result = bbs.run("/S", timeout=120)
    finally:
        for holder in holders:
            holder.kill()
            holder.wait()
    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    for list_name in ("1\\FE000001.DBF", "2\\FE000002.DBF"):
        assert (" Unable to close " + bbs.home + "DIRFILES\\" + list_name +
                ": locked by another process; gave up after 10 retries; the list stays as it was." in lines)
    for path, content in before.items():
        assert open(path, "rb").read() == content
    # The file went back to the TIC area, where it is still listed.
    assert os.path.exists(bbs.host("TIC/B.ZIP")) and not os.path.exists(bbs.host("UTILS/B.ZIP"))


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root, as a cron job of root's runs")
def test_a_run_as_root_keeps_the_owner_and_mode_of_the_lists_it_replaces(make_bbs):
    bbs = _world(make_bbs)
    paths = [bbs.list_path("FE000001.DBF"), bbs.list_path("FE000002.DBF")]
    for path in paths:
        os.chown(path, 65534, 65534)
        os.chmod(path, 0o664)
    result = bbs.run("/S")
    assert result.returncode == 0, result.stderr
    assert "1:B.ZIP" in list_summary(paths[1])
    for path in paths:
        status = os.stat(path)
        assert (status.st_uid, status.st_gid, status.st_mode & 0o7777) == (65534, 65534, 0o664), path


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root, as a cron job of root's runs")
def test_a_run_as_root_gives_a_new_area_the_owner_and_mode_of_the_tic_list_and_directory(make_bbs):
    bbs = _world(make_bbs)
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_filebone("AREA NEWAREA 0 ! New things\n")
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWAREA")]))
    tic_list, tic_directory = bbs.list_path("FE000001.DBF"), bbs.host("TIC")
    for path, mode in ((tic_list, 0o664), (tic_directory, 0o2775)):
        os.chown(path, 1234, 1234)
        os.chmod(path, mode)
    result = bbs.run("/S")
    assert result.returncode == 0, result.stderr
    new_list, new_directory = bbs.list_path("FE000003.DBF"), bbs.host("NEWAREA")
    assert list_summary(new_list) == ["1:N.ZIP"]
    for path, mode in ((new_list, 0o664), (new_directory, 0o2775)):
        status = os.stat(path)
        assert (status.st_uid, status.st_gid, status.st_mode & 0o7777) == (1234, 1234, mode), path


def test_a_tick_area_the_sysop_appends_while_a_run_waits_for_the_table_is_kept(make_bbs, bbs_process):
    bbs = _world(make_bbs)
    bbs.put_file("TIC/N.ZIP", 10)
    bbs.write_filebone("AREA NEWAREA 0 ! New things\n")
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWAREA")]))
    tick_areas = bbs.host("CTL/_TNAMES.DBF")
    # The sysop is editing the tick-area table: the run must wait for it, not write past it.
    bbs_process.do("lock", tick_areas)
    run = start_run(bbs)
    seen = []
    assert read_until(run, "is locked by another process.", seen) == (
        "  Waiting: " + bbs.home + "CTL\\_TNAMES.DBF is locked by another process.")
    bbs_process.do("append-record", tick_areas, "TICKAREA=SYSOPS", "DISKNAME=MAIN", "DIRPATH=" + bbs.dirpath("UTILS"),
                   "DIRFILE=FE000002.DBF")
    bbs_process.do("release", tick_areas)
    assert finish(run, seen) == 0
    assert [r["TICKAREA"] for r in read_table(tick_areas)] == ["DEFAULT", "UTILS", "SYSOPS", "NEWAREA"]
    assert list_summary(bbs.list_path("FE000003.DBF")) == ["1:N.ZIP"]


def test_a_working_copy_left_by_a_killed_run_never_goes_over_an_upload(make_bbs, bbs_process):
    operations = operations_of_a_run(_world(make_bbs).root, "/S")
    # Killed after B.ZIP has moved, just before the UTILS list's sorted copy replaces the list.
    kill_at = next(int(line.split(" ", 1)[0]) for line in operations
                   if " replace " in line and "FE000002.TMP -> " in line and line.endswith("FE000002.DBF"))
    bbs = _world(make_bbs)
    target = bbs.list_path("FE000002.DBF")
    killed = bbs.run("/S", env={"QUILLON_KILL_AT": str(kill_at)})
    assert killed.returncode == -signal.SIGKILL
    assert os.path.exists(target[:-3] + "$$$") and os.path.exists(bbs.host("UTILS/B.ZIP"))
    # Before the next run, a caller uploads into UTILS.
    bbs_process.do("lock-header", target)
    bbs_process.do("append", target, "UP.ZIP", "uploaded after the killed run")
    bbs_process.do("release", target)

    result = bbs.run("/S")
    assert result.returncode == 0, result.stderr
    lines = transcript_lines(result.stdout)
    assert "RESTORED: " + bbs.home + "DIRFILES\\2\\FE000002.DBF from " + bbs.home + "DIRFILES\\2\\FE000002.$$$" in lines
    assert list_summary(target) == ["1:A.ZIP", "1:B.ZIP", "2:b 2", "1:C.ZIP", "1:UP.ZIP"]
    assert not os.path.exists(target[:-3] + "$$$")
    assert list_summary(bbs.list_path("FE000001.DBF")) == []
