"""quillon /S against other processes and failing file operations."""
import fcntl
import os
import shutil
import subprocess
import time

from bbs_fixture import entry, list_summary, marked, read_table, transcript_lines

FOXPRO_LOCK_OFFSET = 0x40000000
FOXPRO_LOCK_LENGTH = 0x3FFFFFFF


def test_a_working_copy_locked_by_another_process_makes_the_run_wait(make_bbs):
    bbs = make_bbs()
    bbs.put_file("TIC/B.ZIP", 10)
    bbs.write_list("FE000001.DBF", entry("B.ZIP", [marked("b", "UTILS")]))
    working_copy = bbs.list_path("FE000002.DBF")[:-3] + "$$$"
    shutil.copy(bbs.list_path("FE000002.DBF"), working_copy)
    # Another program still working on the UTILS list: a POSIX lock on the FoxPro lock range, held by a
    # separate process for about two seconds.
    holder = subprocess.Popen(
        ["/usr/bin/python3", "-c",
         "import fcntl, sys, time\n"
         "f = open(sys.argv[1], 'r+b')\n"
         "fcntl.lockf(f, fcntl.LOCK_EX, %d, %d)\n"
         "print('locked', flush=True)\n"
         "time.sleep(2)\n" % (FOXPRO_LOCK_LENGTH, FOXPRO_LOCK_OFFSET), working_copy],
        stdout=subprocess.PIPE)
    try:
        assert holder.stdout.readline() == b"locked\n"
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
    with open(bbs.host("TIC/filebone.na"), "w") as f:
        f.write("AREA NEWAREA 0 ! New\n")
    bbs.write_list("FE000001.DBF", entry("N.ZIP", [marked("n", "NEWAREA")]))
    settings = bbs.host("CTL/_GSET.DBF")
    # Another program hands out directory numbers meanwhile: it holds the lock, raises HIGHDIR to 10,
    # and lets go. Quillon must wait and number its area 11, not 3.
    holder = subprocess.Popen(
        ["/usr/bin/python3", "-c",
         "import dbf, fcntl, sys, time\n"
         "f = open(sys.argv[1], 'r+b')\n"
         "fcntl.lockf(f, fcntl.LOCK_EX, %d, %d)\n"
         "print('locked', flush=True)\n"
         "time.sleep(1.5)\n"
         "t = dbf.Table(sys.argv[1]); t.open(dbf.READ_WRITE)\n"
         "with t[0] as r: r.highdir = 10\n"
         "t.close()\n"
         "time.sleep(0.5)\n" % (FOXPRO_LOCK_LENGTH, FOXPRO_LOCK_OFFSET), settings],
        stdout=subprocess.PIPE)
    try:
        assert holder.stdout.readline() == b"locked\n"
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
    counting = _placement_world(make_bbs)
    log = os.path.join(counting.root, "operations.log")
    env = dict(os.environ, QUILLON_FAIL_LOG=log)
    result = subprocess.run([os.path.join(counting.prog, "quillon"), "/S"], cwd=counting.elsewhere, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60, start_new_session=True)
    assert result.returncode == 0, result.stderr
    with open(log) as f:
        operations = [line.rstrip("\n") for line in f if line.strip()]
    assert len(operations) > 5

    for n in range(1, len(operations) + 1):
        bbs = _placement_world(make_bbs)
        env = dict(os.environ, QUILLON_FAIL_AT=str(n))
        result = subprocess.run([os.path.join(bbs.prog, "quillon"), "/S"], cwd=bbs.elsewhere, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                start_new_session=True)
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
