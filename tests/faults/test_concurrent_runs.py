"""Two quillon /S runs started together on one BBS, and a run while another process holds a table lock:
the end state is that of runs one after the other; no entry lost or doubled, no area created twice."""
import os
import shutil
import time

from bbs_fixture import hold_lock
import faults_world as w


def test_two_runs_started_together_end_as_two_runs_one_after_the_other(world):
    original, reference, _ = world
    for round_ in range(8):
        root = w.copy_tree_for(original, "-together-%d" % round_)
        first, second = w.start(root), w.start(root)
        results = [p.communicate(timeout=120) + (p.returncode,) for p in (first, second)]
        where = "round %d" % round_
        for out, err, code in results:
            assert code == 0, "%s: %r" % (where, err)
        w.check_invariants(root, original, where, after_recovery=True)
        assert w.end_state(root) == reference, where
        # Exactly one of them found the files to move.
        moved = [out.count(b"  Moving: ") for out, _, _ in results]
        assert sorted(moved) == [0, 24], where
        shutil.rmtree(root)


def test_a_run_waits_for_a_table_another_process_holds_and_then_finishes(world):
    original, reference, _ = world
    # The global settings (the new area's number) and a stale working copy of an area's list.
    for relative in ("CTL/_GSET.DBF", "DIRFILES/3/FE000003.$$$"):
        root = w.copy_tree_for(original, "-held")
        path = os.path.join(w.home(root), *relative.split("/"))
        if not os.path.exists(path):
            shutil.copy(path[:-3] + "DBF", path)
        holder = hold_lock(path, "time.sleep(2)\n")
        try:
            started = time.monotonic()
            result = w.run(root)
            waited = time.monotonic() - started
        finally:
            holder.wait(timeout=30)
        assert result.returncode == 0, result.stderr
        assert waited >= 1.0, relative
        w.check_invariants(root, original, relative, after_recovery=True)
        assert w.end_state(root) == reference, relative
        shutil.rmtree(root)
