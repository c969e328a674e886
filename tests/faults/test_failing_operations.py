"""Every counted file operation of a realistic sort run failing once (EIO), one run per operation: the
run may report errors, but it loses nothing, and a second, undisturbed run finishes the job."""
import shutil

from bbs_fixture import operations_of_a_run
import faults_world as w


def test_each_operation_failing_once_loses_nothing(world):
    original, reference, _ = world
    operations = operations_of_a_run(w.copy_tree_for(original, "-count"), "/S")
    assert len(operations) > 100, "a run this size counts well over a hundred operations"
    print("operations of a run:", len(operations))
    for n in range(1, len(operations) + 1):
        root = w.copy_tree_for(original, "-fail-%d" % n)
        where = "operation %d (%s)" % (n, operations[n - 1])
        result = w.run(root, {"QUILLON_FAIL_AT": str(n)})
        assert result.returncode in (0, 1), "%s: exit %d %r" % (where, result.returncode, result.stderr)
        w.check_invariants(root, original, where)
        second = w.run(root)
        assert second.returncode == 0, "%s: second run: %r" % (where, second.stderr)
        w.check_invariants(root, original, where + ", after a second run", after_recovery=True)
        assert w.end_state(root) == reference, where
        shutil.rmtree(root)
