"""quillon /S --dry-run: the tree stays exactly as it was, and the transcript is the real run's."""
import os
import re
import signal

import pytest

from bbs_fixture import (all_transcript_lines, entries, entry, immutable_supported, make_immutable, marked,
                         operations_of_a_run)


def snapshot(root):
    """Every directory and file below root: kind, modification time, and a file's bytes."""
    tree = {}
    for directory, subdirectories, files in os.walk(root):
        for name in subdirectories + files:
            path = os.path.join(directory, name)
            facts = os.lstat(path)
            state = (facts.st_mode, facts.st_mtime_ns)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    state += (f.read(),)
            tree[os.path.relpath(path, root)] = state
    return tree


def comparable(stdout):
    """The transcript with the AUTO-CLEANING clock and each summary's duration taken out."""
    return [re.sub(r"\d+\.\d s$", "<S> s", l) if l.startswith("Summary: ") else l
            for l in all_transcript_lines(stdout)]


def placements_and_overwrite(bbs):
    bbs.put_file("TIC/B.ZIP", 2048)
    bbs.put_file("TIC/A.ZIP", 5000)
    bbs.put_file("TIC/KEEP.TXT", 10)
    bbs.put_file("UTILS/A.ZIP", 10)
    bbs.write_list("FE000001.DBF", entries(
        entry("B.ZIP", [marked("Bee utility", "utils"), "bee line 2"], size=2),
        entry("KEEP.TXT", ["no marker here"]),
        entry("A.ZIP", [marked("New A", "UTILS"), "new a 2"], size=5)))
    bbs.write_list("FE000002.DBF", entries(entry("A.ZIP", ["Old A"], size=1)))


def everything_at_once(bbs):
    """A new area, a refusal, an overwrite, cleaning corrections and a failure, in one run."""
    placements_and_overwrite(bbs)
    bbs.write_filebone("AREA NEWONE 0 ! New one\n")
    bbs.put_file("TIC/N.ZIP", 300)
    bbs.put_file("TIC/UNLISTED.ZIP", 40)          # cleaning adds it as type 4
    bbs.put_file("OUTSID.ZI", 10)
    bbs.put_file("TIC/_TNAMES.DBF", 100)
    bbs.tnames.append({"TICKAREA": "PLANTED", "DISKNAME": "MAIN", "DIRPATH": bbs.dirpath("CTL"),
                       "DIRFILE": "FE000003.DBF"})
    bbs.write_control_tables()
    bbs.write_list("FE000003.DBF", [])
    bbs.set_high_dir(3)
    bbs.write_list("FE000001.DBF", entries(
        entry("B.ZIP", [marked("Bee utility", "utils"), "bee line 2"], size=2),
        entry("GONE.ZIP", [marked("listed, not on disk", "UTILS")]),   # cleaning deletes the entry
        entry("KEEP.TXT", ["no marker here"]),
        entry("A.ZIP", [marked("New A", "UTILS"), "new a 2"], size=5),
        entry("N.ZIP", [marked("For a new area", "NEWONE")]),
        entry("..\\OUTSID.ZI", [marked("o", "UTILS")]),                  # refused
        entry("_TNAMES.DBF", [marked("planted", "PLANTED")])))          # fails: the tables' directory


@pytest.mark.parametrize("world", [placements_and_overwrite, everything_at_once])
@pytest.mark.parametrize("sorts", [("/S",), ("/S", "/S")])
def test_dry_run_changes_nothing_and_says_what_the_run_says(make_bbs, world, sorts):
    bbs = make_bbs()
    world(bbs)
    before = snapshot(bbs.root)

    dry = bbs.run(*sorts, "--dry-run")

    assert snapshot(bbs.root) == before
    assert dry.returncode == 0, dry.stderr
    real = bbs.run(*sorts)
    assert real.returncode == 0, real.stderr
    assert snapshot(bbs.root) != before
    dry_lines, real_lines = comparable(dry.stdout), comparable(real.stdout)
    assert dry_lines[0].startswith("DRY RUN: nothing will be changed")
    assert dry_lines[-1] == "DRY RUN: nothing was changed."
    assert dry_lines[1:-1] == real_lines


def test_dry_run_option_spellings(make_bbs):
    bbs = make_bbs()
    placements_and_overwrite(bbs)
    before = snapshot(bbs.root)
    for words in (("-n", "/S"), ("/s", "--dry-run"), ("/S", "-n", "--report", "new.txt")):
        result = bbs.run(*words)
        assert result.returncode == 0, result.stderr
        assert snapshot(bbs.root) == before
    refused = bbs.run("--dry-run")
    assert refused.returncode == 2
    assert b"needs /S" in refused.stderr
    assert snapshot(bbs.root) == before


@pytest.mark.skipif(not immutable_supported(), reason="chattr +i is not available here")
def test_dry_run_writes_nothing_even_where_writing_would_fail(make_bbs):
    """Every file and directory of the tree immutable (even root can then neither write, create, rename
    nor delete there): the dry run, which only reads, says exactly what it says on a writable tree."""
    bbs = make_bbs()
    everything_at_once(bbs)
    writable = bbs.run("/S", "--dry-run")
    paths = [os.path.join(d, n) for d, subdirectories, files in os.walk(bbs.root) for n in subdirectories + files]
    paths = [p for p in paths + [bbs.root] if not os.path.islink(p)]
    for path in paths:
        make_immutable(path)
    try:
        frozen = bbs.run("/S", "--dry-run")
    finally:
        for path in paths:
            make_immutable(path, on=False)
    assert frozen.returncode == 0, frozen.stderr
    assert comparable(frozen.stdout) == comparable(writable.stdout)


def test_dry_run_after_a_killed_run_says_what_its_recovery_says(make_bbs):
    """A run killed at each of its file operations leaves working copies, ready lists, files set aside
    and its placement journal: the dry run after it predicts the recovering run, and changes nothing."""
    probe = make_bbs()
    everything_at_once(probe)
    count = len(operations_of_a_run(probe.root, "/S"))
    for kill_at in range(1, count + 1):
        bbs = make_bbs()
        everything_at_once(bbs)
        killed = bbs.run("/S", env={"QUILLON_KILL_AT": str(kill_at)})
        assert killed.returncode == -signal.SIGKILL, kill_at
        before = snapshot(bbs.root)
        dry = bbs.run("/S", "--dry-run")
        assert snapshot(bbs.root) == before, kill_at
        real = bbs.run("/S")
        assert (dry.returncode, real.returncode) == (0, 0), (kill_at, dry.stderr, real.stderr)
        assert comparable(dry.stdout)[1:-1] == comparable(real.stdout), kill_at
        bbs.cleanup()
