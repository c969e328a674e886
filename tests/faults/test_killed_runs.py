"""quillon /S killed (SIGKILL, as by a power cut or the OOM killer) just before each counted file
operation of a realistic run, one run per operation: nothing is lost, and the next run finishes the job.
Between the two runs the BBS appends an upload to a target list: whatever the killed run left, the next run
keeps it."""
import shutil
import signal

from bbs_fixture import operations_of_a_run
import faults_world as w


def test_a_run_killed_at_any_operation_loses_nothing(world):
    original, reference, _ = world
    operations = operations_of_a_run(w.copy_tree_for(original, "-count"), "/S")
    # One list replacement per area and run: a run of this world counts a little under 200 operations.
    assert len(operations) >= 150, "at least 150 kill points"
    print("kill points:", len(operations))
    for n in range(1, len(operations) + 1):
        root = w.copy_tree_for(original, "-kill-%d" % n)
        where = "killed before operation %d (%s)" % (n, operations[n - 1])
        result = w.run(root, {"QUILLON_KILL_AT": str(n)})
        assert result.returncode == -signal.SIGKILL, "%s: exit %d" % (where, result.returncode)
        w.check_invariants(root, original, where)
        w.upload_between_runs(root)
        second = w.run(root)
        assert second.returncode == 0, "%s: second run: %r" % (where, second.stderr)
        w.check_invariants(root, original, where + ", after the next run", after_recovery=True)
        assert w.end_state(root) == w.with_upload(reference), where
        shutil.rmtree(root)
