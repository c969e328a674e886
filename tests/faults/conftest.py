import shutil

import pytest

import faults_world


@pytest.fixture(scope="module")
def world():
    """The original tree and the end state of one undisturbed run on a copy of it."""
    original = faults_world.build()
    reference = faults_world.copy_tree_for(original.root, "-reference")
    result = faults_world.run(reference)
    assert result.returncode == 0, result.stderr
    yield original.root, faults_world.end_state(reference), result
    original.cleanup()
    shutil.rmtree(original.root + "-count", ignore_errors=True)
    shutil.rmtree(reference, ignore_errors=True)
